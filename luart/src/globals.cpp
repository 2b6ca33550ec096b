// globals.cpp - the engine's globals, set at once and, in a closing state, cleared late.
#include "luart/globals.h"

#include <utility>

#include "StateData.h"
#include "luart/boundary.h"
#include "platform/text.h"

namespace luart {

namespace detail {

void ClearNotedGlobals(lua_State* L, StateData* data) {
  std::vector<std::string> names = std::move(data->notedGlobals);
  data->notedGlobals.clear();
  for (const std::string& name : names) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
}

}  // namespace detail

void SetGlobal(lua_State* L, std::u16string_view name) {
  detail::StateData* data = detail::DataOf(L);
  // The noted clears go first, so that none of them clears a name set again here.
  if (data && !data->notedGlobals.empty()) detail::ClearNotedGlobals(L, data);
  PushUtf16(L, name);
  lua_insert(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

void ClearGlobal(lua_State* L, std::u16string_view name) {
  detail::StateData* data = detail::DataOf(L);
  if (data && data->closing && data->calls == 0) {
    data->notedGlobals.push_back(platform::Utf16ToUtf8(name));
    return;
  }
  PushUtf16(L, name);
  lua_pushnil(L);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

void MarkClosing(lua_State* L) {
  if (detail::StateData* data = detail::DataOf(L)) data->closing = true;
}

}  // namespace luart
