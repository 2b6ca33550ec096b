// ServiceHost.cpp - loading plug-ins, the host's services and the opening of script modules.
#include "ServiceHost.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <cstring>
#include <lua.hpp>

#include "MissingModules.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace player {

namespace {

// The objects of the host live as long as the player: their counts only answer the convention.
int32_t StaticCount(int32_t change) {
  static std::atomic<int32_t> count{1};
  // fetch_add returns the value before the change, so adding the change again gives the new count:
  // the first AddRef returns 2. The host, its application and its store share this one count.
  return count.fetch_add(change) + change;
}

template <typename Interface>
int32_t Answer(Interface* object, uint32_t id, uint32_t ownId, void** out) {
  // On another id the caller's pointer is left unwritten; on a match the reference is counted
  // before the object is handed out.
  if (id != ownId) return 0;
  object->AddRef();
  *out = object;
  return 1;
}

// For a project library that this build lacks: which file is missing and how to build it (the
// library folder is the build's "lib"; its target is the name without "lib" and ".so"). Empty for a
// library that is there (the trace says why it did not load) or a host path.
std::string MissingLibraryAdvice(const std::string& library) {
  namespace fs = std::filesystem;
  const fs::path file = platform::library::ProjectFile(platform::Utf8ToUtf16(library));
  std::error_code failed;
  if (file.empty() || fs::exists(file, failed)) return "";
  // Two steps up from the library: /work/build/lib/libFoo.so gives /work/build.
  fs::path build = file.parent_path().parent_path();
  const fs::path relative = build.lexically_proximate(fs::current_path(failed));
  // The shorter relative path is used only when the build folder lies under the current one; a
  // path that would begin with ".." stays as it was.
  if (!relative.empty() && *relative.begin() != "..") build = relative;
  const std::string stem = file.stem().string();
  // substr(3) drops "lib" from the stem, so libFoo.so, run from /work, ends in "--build build
  // --target Foo".
  return ": this build has no " + file.string() + "; a library of this tree is built with: cmake --build " +
         build.string() + " --target " + stem.substr(3);
}

}  // namespace

ServiceHost::ServiceHost(platform::window::Handle window, std::map<std::string, std::string> settings)
    : m_application(window), m_store(std::move(settings)) {}

// The movie is disconnected first, so that it can't call OpenModules once the code of the
// registered open functions is unloaded. A movie still connected here must still exist, as
// Disconnect uses it.
ServiceHost::~ServiceHost() {
  Disconnect();
  UnloadServices();
}

// The movie is not owned. Only the latest pointer is kept for Disconnect, so disconnect one movie
// before connecting another.
void ServiceHost::Connect(tessel7::Movie* movie) {
  m_movie = movie;
  m_movie->OnConnectExternalLuaBindings.ConnectMember(this, &ServiceHost::OpenModules);
}

bool ServiceHost::LoadService(const std::string& library, std::string* error) {
  platform::library::Handle handle = platform::library::Load(platform::Utf8ToUtf16(library));
  if (!handle) {
    *error = "the service library " + library + " could not be loaded" + MissingLibraryAdvice(library);
    return false;
  }
  // A missing symbol leaves create null, which skips the call below and picks the second error
  // text.
  auto create = reinterpret_cast<CreateServiceInstance>(platform::library::Symbol(handle, kCreateServiceInstanceSymbol));
  ServiceObject* service = create ? create() : nullptr;
  if (!service) {
    *error = "the service library " + library + (create ? " created no service" : " has no createServiceInstance");
    platform::library::Free(handle);
    return false;
  }
  // Recorded before Initialize, which receives the host and can call back into it, for instance to
  // register script modules. Nothing is recorded for a library that failed earlier.
  m_plugins.push_back({handle, service});
  service->Initialize(this);
  return true;
}

// Clearing m_movie makes a repeated call do nothing, which the destructor relies on when the owner
// has already disconnected.
void ServiceHost::Disconnect() {
  if (m_movie) m_movie->OnConnectExternalLuaBindings.DisconnectMember(this, &ServiceHost::OpenModules);
  m_movie = nullptr;
}

void ServiceHost::UnloadServices() {
  while (!m_plugins.empty()) {
    // The entry is copied and removed before its service is called, so m_plugins no longer lists a
    // plug-in that is shutting down. Free comes last because Shutdown and Release run code inside
    // the library.
    Plugin plugin = m_plugins.back();
    m_plugins.pop_back();
    plugin.service->Shutdown();
    plugin.service->Release();
    platform::library::Free(plugin.library);
  }
}

void ServiceHost::OpenModules(lua_State* state) {
  std::vector<std::u16string> opened;
  for (const auto& module : m_modules) {
    // Whatever an open function leaves on the Lua stack is dropped, so each module starts at the
    // same height. An open function must not register or unregister modules, as that would change
    // m_modules during this loop.
    const int top = lua_gettop(state);
    module.second(state);
    lua_settop(state, top);
    opened.push_back(module.first);
  }
  // Runs after the loop because it needs the names of all the modules opened in this state.
  MissingModules::Install(state, opened);
}

int32_t ServiceHost::AddRef() { return StaticCount(1); }
int32_t ServiceHost::Release() { return StaticCount(-1); }
int32_t ServiceHost::QueryInterface(uint32_t, void**) { return 0; }

// Names must match exactly, case included. The pointer refers to a member of the host and is
// returned without AddRef, so it is valid only while the host exists.
ServiceUnknown* ServiceHost::FindService(const char16_t* name) {
  if (!name) return nullptr;
  const std::u16string_view wanted(name);
  if (wanted == u"OrvantaApplication") return &m_application;
  if (wanted == u"OrvantaStore") return &m_store;
  return nullptr;
}

void ServiceHost::RegisterScriptModule(const char16_t* name, ScriptModuleOpen open) {
  // Removing an earlier entry first keeps each name unique: the newest function wins and moves to
  // the end of the opening order. With a null `open` the call only removes.
  UnregisterScriptModule(name);
  if (name && open) m_modules.emplace_back(name, open);
}

void ServiceHost::UnregisterScriptModule(const char16_t* name) {
  if (!name) return;
  const std::u16string_view unwanted(name);
  m_modules.erase(std::remove_if(m_modules.begin(), m_modules.end(),
                                 [unwanted](const auto& module) { return module.first == unwanted; }),
                  m_modules.end());
}

int32_t ServiceHost::Application::AddRef() { return StaticCount(1); }
int32_t ServiceHost::Application::Release() { return StaticCount(-1); }
int32_t ServiceHost::Application::QueryInterface(uint32_t id, void** out) {
  return Answer<ApplicationService>(this, id, kApplicationServiceId, out);
}
platform::window::Handle ServiceHost::Application::GetOwnerWindow() { return m_window; }
// Measured anew on each call. The comparison is strict, so 800 by 480 gives 1 and a square screen
// gives 0.
int32_t ServiceHost::Application::GetScreenMode() {
  return platform::process::GetMetric(platform::process::kScreenWidth) >
                 platform::process::GetMetric(platform::process::kScreenHeight)
             ? 1
             : 0;
}

int32_t ServiceHost::Store::AddRef() { return StaticCount(1); }
int32_t ServiceHost::Store::Release() { return StaticCount(-1); }
int32_t ServiceHost::Store::QueryInterface(uint32_t id, void** out) {
  return Answer<StoreService>(this, id, kStoreServiceId, out);
}

// The kind is ignored. On entry *size is the buffer's capacity in characters, null included; on
// success it becomes the length without the null. An unknown name returns 0 and leaves *size
// alone.
int32_t ServiceHost::Store::GetString(int32_t, const char16_t* name, char16_t* buffer, uint32_t* size) {
  if (!name || !buffer || !size) return 0;
  std::optional<std::u16string> value;
  auto given = m_settings.find(platform::Utf16ToUtf8(name));
  // A setting from the command line hides the registry value of the same name, even when it is
  // empty.
  if (given != m_settings.end())
    value = platform::Utf8ToUtf16(given->second);
  else
    value = platform::registry::ReadString(platform::registry::kCurrentUser, kStoreKey, name);
  if (!value) return 0;
  // Equality is refused too, as the null needs a place: a value of 4 characters with *size 4 sets
  // it to 5, and a second call with 5 succeeds and sets it to 4.
  if (value->size() >= *size) {
    *size = static_cast<uint32_t>(value->size() + 1);
    return 0;
  }
  std::copy(value->begin(), value->end(), buffer);
  buffer[value->size()] = u'\0';
  *size = static_cast<uint32_t>(value->size());
  return 1;
}

}  // namespace player
