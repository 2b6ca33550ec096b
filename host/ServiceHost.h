// ServiceHost.h - the player as host of service plug-ins.
// A plug-in is a library exporting createServiceInstance; the host loads it, creates its service
// object and initialises it with itself. Plug-ins find the host's services by name:
// "OrvantaApplication" (the player's window and the screen's orientation) and "OrvantaStore"
// (string settings: the --setting values of the command line, else the values under HKCU
// kStoreKey). Every script module a plug-in registers is opened in each new script state of the
// movie's scenes. At the end each plug-in is shut down, released and unloaded, last loaded first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "PictoriumService/ServiceInterfaces.h"
#include "platform/library.h"
#include "tessel7/scene/Movie.h"

namespace player {

class ServiceHost : public ::ServiceHost {
 public:
  // The registry key whose string values the store gives when the command line sets no value.
  static constexpr const char16_t* kStoreKey = u"Software\\Quenro\\Orvanta\\Store";

  // `window` is the player's window; `settings` the store's values by name.
  ServiceHost(platform::window::Handle window, std::map<std::string, std::string> settings);
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  // Opens the registered modules in each new script state of the movie's scenes from now on.
  void Connect(tessel7::Movie* movie);
  // Stops that; the movie must go before its plug-ins are unloaded, as its states use their code.
  void Disconnect();
  // Loads the plug-in `library` (a device name such as "PictoriumService.dll" or a host path) and
  // initialises its service; false with the reason in `error`.
  bool LoadService(const std::string& library, std::string* error);
  // Shuts down, releases and unloads every plug-in.
  void UnloadServices();
  // Opens every registered module in the state.
  void OpenModules(lua_State* state);

  // The host lives as long as the player: the count is kept, but nothing is freed by it.
  int32_t AddRef() override;
  int32_t Release() override;
  int32_t QueryInterface(uint32_t id, void** out) override;
  ServiceUnknown* FindService(const char16_t* name) override;
  void RegisterScriptModule(const char16_t* name, ScriptModuleOpen open) override;
  void UnregisterScriptModule(const char16_t* name) override;

 private:
  class Application : public ApplicationService {
   public:
    explicit Application(platform::window::Handle window) : m_window(window) {}
    int32_t AddRef() override;
    int32_t Release() override;
    int32_t QueryInterface(uint32_t id, void** out) override;
    platform::window::Handle GetOwnerWindow() override;
    // 1 while the screen is wider than high, else 0.
    int32_t GetScreenMode() override;

   private:
    platform::window::Handle m_window;
  };
  class Store : public StoreService {
   public:
    explicit Store(std::map<std::string, std::string> settings) : m_settings(std::move(settings)) {}
    int32_t AddRef() override;
    int32_t Release() override;
    int32_t QueryInterface(uint32_t id, void** out) override;
    // A value that does not fit the buffer is not given: *size then holds the characters it needs
    // with the null.
    int32_t GetString(int32_t kind, const char16_t* name, char16_t* buffer, uint32_t* size) override;

   private:
    std::map<std::string, std::string> m_settings;
  };
  struct Plugin {
    platform::library::Handle library;
    ServiceObject* service;
  };

  Application m_application;
  Store m_store;
  tessel7::Movie* m_movie = nullptr;
  std::vector<Plugin> m_plugins;
  std::vector<std::pair<std::u16string, ScriptModuleOpen>> m_modules;
};

}  // namespace player
