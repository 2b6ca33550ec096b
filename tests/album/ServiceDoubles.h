// ServiceDoubles.h - a host for the album service in tests: reference-counted stand-ins for the
// shell's application service (its screen mode set by the test), its store service (string settings
// set by the test) and the host that offers them by name and records the script modules registered.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "PictoriumService/ServiceInterfaces.h"

namespace albumtest {

// A reference-counted test object; the count starts at 1 for the test that owns it.
template <typename Interface>
class Counted : public Interface {
 public:
  int32_t AddRef() override { return ++count; }
  int32_t Release() override { return --count; }
  int32_t QueryInterface(uint32_t id, void** out) override {
    if (id != answers) return 0;
    AddRef();
    *out = static_cast<Interface*>(this);
    return 1;
  }
  int32_t count = 1;
  uint32_t answers = 0;
};

class TestApplication : public Counted<ApplicationService> {
 public:
  TestApplication() { answers = kApplicationServiceId; }
  platform::window::Handle GetOwnerWindow() override { return nullptr; }
  int32_t GetScreenMode() override { return screenMode; }
  int32_t screenMode = 1;
};

class TestStore : public Counted<StoreService> {
 public:
  TestStore() { answers = kStoreServiceId; }
  // The setting's value when there is one and it fits with its terminator.
  int32_t GetString(int32_t, const char16_t* name, char16_t* buffer, uint32_t* size) override {
    auto found = settings.find(name);
    if (found == settings.end() || found->second.size() >= *size) return 0;
    std::memcpy(buffer, found->second.c_str(), (found->second.size() + 1) * sizeof(char16_t));
    return 1;
  }
  std::map<std::u16string, std::u16string> settings;
};

// A host that offers the services put into `services` and records the modules registered.
class TestHost : public Counted<ServiceHost> {
 public:
  ServiceUnknown* FindService(const char16_t* name) override {
    auto found = services.find(name);
    return found == services.end() ? nullptr : found->second;
  }
  void RegisterScriptModule(const char16_t* name, ScriptModuleOpen open) override { modules[name] = open; }
  void UnregisterScriptModule(const char16_t* name) override { modules.erase(name); }

  std::map<std::u16string, ServiceUnknown*> services;
  std::map<std::u16string, ScriptModuleOpen> modules;
};

}  // namespace albumtest
