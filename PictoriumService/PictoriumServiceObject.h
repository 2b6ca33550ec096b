// PictoriumServiceObject.h - the album service as the host sees it: the plug-in's service object,
// created by the library's export createServiceInstance. It holds the host and the two host
// services the album uses; the album's code reaches those through GetApplicationService and
// GetStoreService, which read the one live object.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "PictoriumService/ServiceInterfaces.h"

#define PICTORIUM_EXPORT __attribute__((visibility("default")))

class PictoriumServiceObject : public ServiceObject {
 public:
  // The ids the object answers to ("IBAF" and "IMSv").
  static constexpr uint32_t kServiceId = 0x46414249;
  static constexpr uint32_t kServiceObjectId = 0x76534D49;

  PictoriumServiceObject();
  PictoriumServiceObject(const PictoriumServiceObject&) = delete;
  PictoriumServiceObject& operator=(const PictoriumServiceObject&) = delete;

  // The object lives in counted memory; a failed allocation makes `new` give null.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  int32_t AddRef() override;
  int32_t Release() override;
  int32_t QueryInterface(uint32_t id, void** out) override;
  int32_t Initialize(ServiceHost* host) override;
  int32_t Shutdown() override;
  int32_t Idle() override;
  int32_t GetInfo(ServiceInfo* info) override;

  ApplicationService* applicationService() const { return m_applicationService; }
  StoreService* storeService() const { return m_storeService; }

 protected:
  ~PictoriumServiceObject() override;

 private:
  std::atomic<int32_t> m_count{0};
  ApplicationService* m_applicationService = nullptr;
  StoreService* m_storeService = nullptr;
  ServiceHost* m_host = nullptr;
};

// The live service object, or null.
extern PictoriumServiceObject* g_ServiceObject;

extern "C" PICTORIUM_EXPORT ServiceObject* createServiceInstance();

// The host services of the live object with a reference added for the caller, or null.
ApplicationService* GetApplicationService();
StoreService* GetStoreService();
// Releases an interface; null is ignored.
void ReleaseInterface(ServiceUnknown* object);
// Sets `target` to a copy of `text` (null: no text), freeing what it held, unless it already holds
// that very BSTR. Throws std::bad_alloc when the copy cannot be made.
void AssignBstr(platform::Bstr* target, const char16_t* text);
