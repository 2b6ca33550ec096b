// ServiceInterfaces.h - what passes between the host shell and its service plug-ins.
// Both sides include this header: the operation tables below are the binary contract, so entries
// keep their order, and the entries one side never calls stay as reserved slots. Names are
// null-terminated UTF-16 strings. A plug-in exports one plain C function, createServiceInstance,
// which returns its ServiceObject with one reference for the caller.
#pragma once

#include <cstdint>

#include "platform/bstr.h"
#include "platform/window.h"

struct lua_State;

// The base of every object that crosses the boundary. AddRef and Release return the count after
// the change (Release returns 0 once the object is gone). QueryInterface returns non-zero and the
// object in `out`, with a reference added, for an id it knows; otherwise 0 with `out` untouched.
// Ids are 32-bit numbers, named by the four bytes they occupy in memory.
class ServiceUnknown {
 public:
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
  virtual int32_t QueryInterface(uint32_t id, void** out) = 0;

 protected:
  virtual ~ServiceUnknown() = default;
};

// An id from its four bytes in memory, lowest address first.
constexpr uint32_t ServiceId(const char (&bytes)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
}

// Opens a script module in a script state; returns the number of values it left on the stack.
using ScriptModuleOpen = int (*)(lua_State* state);

// The host as its plug-ins see it.
class ServiceHost : public ServiceUnknown {
 public:
  // A service of the host by name, or null. The pointer is borrowed: the caller neither adds nor
  // releases a reference.
  virtual ServiceUnknown* FindService(const char16_t* name) = 0;
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  // From now on the host opens the module in the script states of its scenes.
  virtual void RegisterScriptModule(const char16_t* name, ScriptModuleOpen open) = 0;
  virtual void UnregisterScriptModule(const char16_t* name) = 0;
};

// The shell's window and screen, asked for with kApplicationServiceId of the service found under
// "OrvantaApplication".
constexpr uint32_t kApplicationServiceId = ServiceId("OraP");
class ApplicationService : public ServiceUnknown {
 public:
  virtual void Reserved5() {}
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  virtual void Reserved8() {}
  virtual void Reserved9() {}
  virtual void Reserved10() {}
  virtual platform::window::Handle GetOwnerWindow() = 0;
  virtual void Reserved12() {}
  virtual void Reserved13() {}
  virtual void Reserved14() {}
  // 1 while the screen is in landscape.
  virtual int32_t GetScreenMode() = 0;
};

// The shell's string settings, asked for with kStoreServiceId of the service found under
// "OrvantaStore".
constexpr uint32_t kStoreServiceId = ServiceId("OrSP");
class StoreService : public ServiceUnknown {
 public:
  virtual void Reserved5() {}
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  virtual void Reserved8() {}
  // Non-zero when the setting `name` exists: its value goes to `buffer`, whose capacity in
  // characters `size` holds on entry (the host may update it). `kind` is always 1.
  virtual int32_t GetString(int32_t kind, const char16_t* name, char16_t* buffer, uint32_t* size) = 0;
};

// The record a plug-in describes itself in: its name, the names of the host services it uses, and
// a flag.
struct ServiceInfo {
  platform::Bstr serviceName = nullptr;
  platform::Bstr applicationServiceName = nullptr;
  platform::Bstr storeServiceName = nullptr;
  uint8_t flag = 0;
};

// A plug-in's service object.
class ServiceObject : public ServiceUnknown {
 public:
  // Takes the host (with a reference), registers the plug-in's script modules and looks up the host
  // services; 1.
  virtual int32_t Initialize(ServiceHost* host) = 0;
  // Unregisters the modules and gives the host and its services back; what the host's Release
  // returned.
  virtual int32_t Shutdown() = 0;
  virtual int32_t Idle() = 0;
  // Fills the record; 1.
  virtual int32_t GetInfo(ServiceInfo* info) = 0;
};

// The plug-in's one export.
using CreateServiceInstance = ServiceObject* (*)();
constexpr const char* kCreateServiceInstanceSymbol = "createServiceInstance";
