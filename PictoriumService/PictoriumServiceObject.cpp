// PictoriumServiceObject.cpp - the service object, its creation and the accessors of the host
// services.
#include "PictoriumServiceObject.h"

#include <new>

#include "CountedAlloc.h"
#include "ScriptModule.h"

PictoriumServiceObject* g_ServiceObject = nullptr;

namespace {

constexpr const char16_t* kServiceName = u"PictoriumService";
constexpr const char16_t* kApplicationServiceName = u"OrvantaApplication";
constexpr const char16_t* kStoreServiceName = u"OrvantaStore";

// Replaces the interface `slot` holds by `object` (whose reference the slot takes over).
template <typename Interface>
void Replace(Interface*& slot, Interface* object) {
  // The old reference is dropped before the new one is stored, so the caller must already own a
  // reference to the new object, even when both are the same.
  ReleaseInterface(slot);
  slot = object;
}

// The host service `name` asked for `id`, with the reference the service gave, or null.
template <typename Interface>
Interface* FindHostService(ServiceHost* host, const char16_t* name, uint32_t id) {
  // The cast back from void* relies on QueryInterface having stored a pointer of exactly the
  // Interface type.
  ServiceUnknown* service = host->FindService(name);
  void* found = nullptr;
  if (!service || !service->QueryInterface(id, &found)) return nullptr;
  return static_cast<Interface*>(found);
}

// The failure of a BSTR copy, worded as the system words it.
class BadAllocation : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

template <typename Interface>
Interface* WithReference(Interface* object) {
  if (object) object->AddRef();
  return object;
}

}  // namespace

PictoriumServiceObject::PictoriumServiceObject() { g_ServiceObject = this; }

PictoriumServiceObject::~PictoriumServiceObject() {
  // Cleared first, so that GetApplicationService and GetStoreService give null while the
  // interfaces below are being released.
  g_ServiceObject = nullptr;
  ReleaseInterface(m_host);
  ReleaseInterface(m_storeService);
  ReleaseInterface(m_applicationService);
}

// Because this is noexcept, a null result makes the new expression skip the constructor and yield
// null, which createServiceInstance checks for.
void* PictoriumServiceObject::operator new(size_t size) noexcept { return CountedAlloc(size); }

void PictoriumServiceObject::operator delete(void* block) noexcept { CountedFree(block); }

// The count starts at 0, so a new object belongs to nobody until its creator calls this.
int32_t PictoriumServiceObject::AddRef() { return m_count.fetch_add(1) + 1; }

int32_t PictoriumServiceObject::Release() {
  int32_t count = m_count.fetch_sub(1) - 1;
  if (count > 0) return count;
  delete this;
  return 0;
}

// Both ids lead to the same ServiceObject pointer, with a reference added for the caller. For any
// other id the result is 0 and out is left unwritten.
int32_t PictoriumServiceObject::QueryInterface(uint32_t id, void** out) {
  if (id != kServiceId && id != kServiceObjectId) return 0;
  AddRef();
  *out = static_cast<ServiceObject*>(this);
  return 1;
}

int32_t PictoriumServiceObject::Initialize(ServiceHost* host) {
  // The reference is taken before Replace releases the held host, so initializing again with the
  // same host can't drop its last reference in between.
  host->AddRef();
  Replace(m_host, host);
  m_host->RegisterScriptModule(kScriptModuleName, luaopen_pictorium_svc);
  // A service that isn't found leaves the member unchanged, and Initialize still returns 1; users
  // of the accessors must therefore expect null.
  if (auto* service = FindHostService<ApplicationService>(m_host, kApplicationServiceName, kApplicationServiceId))
    Replace(m_applicationService, service);
  if (auto* service = FindHostService<StoreService>(m_host, kStoreServiceName, kStoreServiceId))
    Replace(m_storeService, service);
  return 1;
}

int32_t PictoriumServiceObject::Shutdown() {
  // Without a host (Initialize has not run) there is nothing to give back.
  if (!m_host) return 0;
  // The script module and both services are given back while the host reference is still held; the
  // host itself goes last, and its remaining count is the result.
  m_host->UnregisterScriptModule(kScriptModuleName);
  Replace<StoreService>(m_storeService, nullptr);
  Replace<ApplicationService>(m_applicationService, nullptr);
  ServiceHost* host = m_host;
  m_host = nullptr;
  return host->Release();
}

int32_t PictoriumServiceObject::Idle() { return 0; }

int32_t PictoriumServiceObject::GetInfo(ServiceInfo* info) {
  info->flag = 0;
  // AssignBstr frees what a field held, so the caller must pass fields that are null or valid
  // BSTRs.
  AssignBstr(&info->serviceName, kServiceName);
  AssignBstr(&info->applicationServiceName, kApplicationServiceName);
  AssignBstr(&info->storeServiceName, kStoreServiceName);
  return 1;
}

ServiceObject* createServiceInstance() {
  auto* object = new PictoriumServiceObject;
  if (!object) return nullptr;
  // This reference keeps the object alive during the query. The count goes 1, 2 with
  // QueryInterface, then back to 1 after Release, and that one belongs to the caller. If the query
  // fails, the Release destroys the object.
  object->AddRef();
  void* service = nullptr;
  if (object->QueryInterface(PictoriumServiceObject::kServiceId, &service) && service) {
    object->Release();
    return static_cast<ServiceObject*>(service);
  }
  object->Release();
  return nullptr;
}

ApplicationService* GetApplicationService() {
  return g_ServiceObject ? WithReference(g_ServiceObject->applicationService()) : nullptr;
}

StoreService* GetStoreService() {
  return g_ServiceObject ? WithReference(g_ServiceObject->storeService()) : nullptr;
}

void ReleaseInterface(ServiceUnknown* object) {
  if (object) object->Release();
}

void AssignBstr(platform::Bstr* target, const char16_t* text) {
  if (*target == text) return;
  // The target is set to null after the free, so a failed copy that throws leaves it empty instead
  // of pointing at freed memory.
  platform::SysFreeString(*target);
  *target = nullptr;
  if (!text) return;
  *target = platform::SysAllocString(text);
  if (!*target) throw BadAllocation();
}
