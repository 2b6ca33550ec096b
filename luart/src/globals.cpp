// globals.cpp - the engine's globals, set at once and, in a closing state, cleared late.
#include "luart/globals.h"

#include <utility>

#include "StateData.h"
#include "luart/boundary.h"
#include "luart/guard.h"
#include "platform/text.h"

namespace luart {

namespace {

void ClearNoted(lua_State* L, detail::StateData* data) {
  std::vector<std::string> names = std::move(data->notedGlobals);
  data->notedGlobals.clear();
  for (const std::string& name : names) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
}

int ClearGlobalNamed(lua_State* L) {
  const auto* name = static_cast<const std::u16string_view*>(lua_touserdata(L, 1));
  return Guard(L, [L, name] {
    PushUtf16(L, *name);
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return 0;
  });
}

}  // namespace

namespace detail {

int ClearNotedGlobals(lua_State* L) {
  ClearNoted(L, static_cast<StateData*>(lua_touserdata(L, 1)));
  return 0;
}

}  // namespace detail

void SetGlobal(lua_State* L, std::u16string_view name) {
  detail::StateData* data = detail::DataOf(L);
  // The noted clears go first, so that none of them clears a name set again here.
  if (data && !data->notedGlobals.empty()) ClearNoted(L, data);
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
  // The name is pushed under protection: a failure leaves the global as it was.
  if (lua_cpcall(L, ClearGlobalNamed, &name) != 0) lua_pop(L, 1);
}

void MarkClosing(lua_State* L) {
  if (detail::StateData* data = detail::DataOf(L)) data->closing = true;
}

}  // namespace luart
