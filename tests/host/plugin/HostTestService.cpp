// HostTestService.cpp - a service plug-in for the player's tests, loaded as "HostTestService.dll".
// It registers the script module "hosttest", whose opening sets the global `hosttest` to what the
// host's services say: "<the store's "greeting">, <the store's "farewell">, mode <screen mode>,
// window <yes|no>".
#include <lua.hpp>

#include <string>

#include "PictoriumService/ServiceInterfaces.h"
#include "platform/text.h"

namespace {

// Set by Initialize and cleared by Shutdown; while it is null, Find finds nothing and Shutdown
// answers 0.
ServiceHost* g_host = nullptr;

template <typename Interface>
Interface* Find(const char16_t* name, uint32_t id) {
  ServiceUnknown* service = g_host ? g_host->FindService(name) : nullptr;
  void* found = nullptr;
  // A null host, an unknown name and a refused interface all end as null; a pointer that is found
  // must be released by the caller, as OpenHostTest does.
  return service && service->QueryInterface(id, &found) ? static_cast<Interface*>(found) : nullptr;
}

std::string Setting(StoreService* store, const char16_t* name) {
  char16_t buffer[256] = {};
  uint32_t size = 256;
  // No store and a failed read give the same text, so the script's string keeps its shape either
  // way.
  if (!store || !store->GetString(1, name, buffer, &size)) return "(none)";
  return platform::Utf16ToUtf8(buffer);
}

int OpenHostTest(lua_State* state) {
  auto* store = Find<StoreService>(u"OrvantaStore", kStoreServiceId);
  auto* application = Find<ApplicationService>(u"OrvantaApplication", kApplicationServiceId);
  std::string text = Setting(store, u"greeting") + ", " + Setting(store, u"farewell");
  if (application) {
    text += ", mode " + std::to_string(application->GetScreenMode()) + ", window " +
            (application->GetOwnerWindow() ? "yes" : "no");
    application->Release();
  }
  if (store) store->Release();
  lua_pushstring(state, text.c_str());
  // This pops the pushed string, so the stack is level again and 0 results are returned.
  lua_setglobal(state, "hosttest");
  return 0;
}

class HostTestService : public ServiceObject {
 public:
  int32_t AddRef() override { return ++m_count; }
  // The service is a static object, so reaching zero deletes nothing.
  int32_t Release() override { return --m_count; }
  int32_t QueryInterface(uint32_t, void**) override { return 0; }
  int32_t Initialize(ServiceHost* host) override {
    host->AddRef();
    g_host = host;
    host->RegisterScriptModule(u"hosttest", OpenHostTest);
    return 1;
  }
  int32_t Shutdown() override {
    if (!g_host) return 0;
    g_host->UnregisterScriptModule(u"hosttest");
    ServiceHost* host = g_host;
    // The global is cleared before the reference is given up, so Find can no longer reach the host
    // afterwards.
    g_host = nullptr;
    return host->Release();
  }
  int32_t Idle() override { return 0; }
  int32_t GetInfo(ServiceInfo*) override { return 0; }

 private:
  int32_t m_count = 0;
};

HostTestService g_service;

}  // namespace

extern "C" __attribute__((visibility("default"))) ServiceObject* createServiceInstance() {
  // Each call hands out the same object with one more reference.
  g_service.AddRef();
  return &g_service;
}
