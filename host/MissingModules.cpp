// MissingModules.cpp - the globals of service modules not loaded, answered with the way to load them.
#include "MissingModules.h"

#include <algorithm>
#include <string_view>

#include "platform/text.h"

namespace player {

namespace {

struct KnownModule {
  const char16_t* module;
  const char* library;  // the --service value that loads it
  const char* names[4];  // its globals (null-ended)
};

constexpr KnownModule kKnown[] = {
    {u"pictorium_svc", "PictoriumService.dll", {"QuenroPictorium", "AlbumPathLayout", "ORVANTA_PLATFORM_", nullptr}},
};

// Whether the global is the module's: one of its names, or a name followed by "_" and more
// (QuenroPictorium_GetPlatform), or under a prefix that ends in "_".
bool Names(const KnownModule& module, std::string_view key) {
  for (const char* entry : module.names) {
    if (!entry) break;
    const std::string_view name(entry);
    if (key == name || (key.size() > name.size() && key.compare(0, name.size(), name) == 0 &&
                        (name.back() == '_' || key[name.size()] == '_')))
      return true;
  }
  return false;
}

// __index of the globals: upvalue i (from 1) is a boolean, whether kKnown[i - 1] is missing.
int MissingGlobal(lua_State* L) {
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  for (size_t i = 0; key && i < std::size(kKnown); ++i) {
    if (!lua_toboolean(L, lua_upvalueindex(static_cast<int>(i) + 1)) || !Names(kKnown[i], key)) continue;
    const std::string module = platform::Utf16ToUtf8(kKnown[i].module);
    return luaL_error(L, "%s belongs to the script module \"%s\" of the service plug-in %s, which is not loaded: run "
                      "the player with --service %s",
                      key, module.c_str(), kKnown[i].library, kKnown[i].library);
  }
  return 0;
}

}  // namespace

void MissingModules::Install(lua_State* state, const std::vector<std::u16string>& opened) {
  bool anyMissing = false;
  for (const KnownModule& module : kKnown)
    anyMissing = anyMissing || std::find(opened.begin(), opened.end(), module.module) == opened.end();
  if (!anyMissing) return;
  if (lua_getmetatable(state, LUA_GLOBALSINDEX)) {
    lua_getfield(state, -1, "__index");
    const bool taken = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (taken) {
      lua_pop(state, 1);
      return;
    }
  } else {
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setmetatable(state, LUA_GLOBALSINDEX);
  }
  for (const KnownModule& module : kKnown)
    lua_pushboolean(state, std::find(opened.begin(), opened.end(), module.module) == opened.end());
  lua_pushcclosure(state, &MissingGlobal, static_cast<int>(std::size(kKnown)));
  lua_setfield(state, -2, "__index");
  lua_pop(state, 1);
}

}  // namespace player
