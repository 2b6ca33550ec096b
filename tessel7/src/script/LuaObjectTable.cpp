// LuaObjectTable.cpp - one proxy per referenced script value and state, kept in the registry table
// "__ostr_LuaObjectTable" (value -> proxy); the proxy's collector empties the native references when
// the state goes.
#include "tessel7/script/LuaObjectTable.h"

#include <cmath>
#include <cstring>

#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaObjectRef.h"

namespace ostrim {
namespace {

constexpr const char* kObjectTable = "__ostr_LuaObjectTable";
constexpr const char* kProxyMetatable = "__ostr_LuaObjectProxy";

// Pushes the object table, making it when the registry holds no table there.
void PushObjectTable(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kObjectTable);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kObjectTable);
}

}  // namespace

LuaObjectProxy* LuaObjectTable::GetProxy(lua_State* L, int index) {
  if (!L) return nullptr;
  const int type = lua_type(L, index);
  if (type == LUA_TNIL || type == LUA_TNONE) return nullptr;
  if (type == LUA_TNUMBER && std::isnan(lua_tonumber(L, index))) return nullptr;
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;

  PushObjectTable(L);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  if (auto* found = static_cast<LuaObjectProxy*>(lua_touserdata(L, -1))) {
    lua_pop(L, 2);
    return found;
  }
  lua_pop(L, 1);

  // The proxy names the state's main thread: a coroutine that made it may be collected first.
  LuaContext* context = LuaContext::Of(L);
  lua_pushvalue(L, index);
  const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
  auto* proxy = static_cast<LuaObjectProxy*>(lua_newuserdata(L, sizeof(LuaObjectProxy)));
  std::memset(proxy, 0, sizeof *proxy);
  proxy->state = context && context->state ? context->state : L;
  proxy->reference = reference;
  proxy->type = type;
  if (luaL_newmetatable(L, kProxyMetatable)) {
    lua_pushcfunction(L, Collect);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  lua_pushvalue(L, index);
  lua_insert(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return proxy;
}

void LuaObjectTable::Release(LuaObjectProxy* proxy) {
  if (!proxy || !proxy->state) return;
  lua_State* L = proxy->state;
  const int reference = proxy->reference;
  proxy->state = nullptr;
  proxy->reference = -1;
  proxy->type = -1;
  lua_getfield(L, LUA_REGISTRYINDEX, kObjectTable);
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

int LuaObjectTable::Collect(lua_State* L) {
  auto* proxy = static_cast<LuaObjectProxy*>(lua_touserdata(L, 1));
  if (!proxy) return 0;
  for (LuaObjectRef* ref = proxy->first; ref;) {
    LuaObjectRef* next = ref->m_next;
    ref->m_previous = ref->m_next = nullptr;
    ref->m_proxy = nullptr;
    ref = next;
  }
  proxy->first = proxy->last = nullptr;
  proxy->state = nullptr;
  proxy->reference = -1;
  proxy->type = -1;
  return 0;
}

}  // namespace ostrim
