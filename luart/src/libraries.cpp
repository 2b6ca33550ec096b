// libraries.cpp - the standard libraries of a state, with the stock functions replaced that a
// script could crash or hang the process with: unpack (whose count overflows on a wide range), the
// pattern functions (patterns.h), getmetatable (finalisers.h), the functions whose native loops a
// script sets the length of (natives.h), xpcall (whose handler, called for the error that stops a
// call that ran too long, would run with the count hook off) and string.dump (the writer of
// bytecode, which no state loads).
#include "libraries.h"

#include <climits>

#include "StateData.h"
#include "finalisers.h"
#include "luart/loader.h"
#include "natives.h"
#include "patterns.h"

namespace luart::detail {
namespace {

// unpack (list [, i [, j]]): list[i], ..., list[j], counted without overflow.
int Unpack(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const int first = luaL_optint(L, 2, 1);
  const int last = luaL_opt(L, luaL_checkint, 3, luaL_getn(L, 1));
  if (first > last) return 0;
  const unsigned more = static_cast<unsigned>(last) - static_cast<unsigned>(first);  // the count less one
  if (more >= static_cast<unsigned>(INT_MAX) || !lua_checkstack(L, static_cast<int>(more) + 1))
    return luaL_error(L, "too many results to unpack");
  for (int i = first;; ++i) {
    lua_rawgeti(L, 1, i);
    if (i == last) break;
  }
  return static_cast<int>(more) + 1;
}

// The message handler of xpcall (upvalue 1: the script's handler). Lua calls it with the hooks off
// when the error came from a hook: the script's handler is left out then, as it is once the call is
// being stopped, and the error goes on as it is.
int CallHandler(lua_State* L) {
  const StateData* data = DataOf(L);
  if (data && data->expired) return 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// xpcall (f, handler): as the stock one, with the handler called through CallHandler.
int XPCall(lua_State* L) {
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  lua_pushcclosure(L, CallHandler, 1);
  lua_insert(L, 1);  // the handler under the function to be called
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  lua_pushboolean(L, status == 0);
  lua_replace(L, 1);
  return lua_gettop(L);  // the status and all results
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

}  // namespace

int OpenLibraries(lua_State* L) {
  OpenLibrary(L, "", luaopen_base);
  OpenLibrary(L, LUA_LOADLIBNAME, luaopen_package);
  OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
  OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
  OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
  OpenLoaders(L);

  lua_pushcfunction(L, Unpack);
  lua_setfield(L, LUA_GLOBALSINDEX, "unpack");
  lua_pushcfunction(L, XPCall);
  lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");

  OpenFinalisers(L);
  OpenNatives(L);

  lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
  OpenPatternFunctions(L);
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  lua_pop(L, 1);

  if (StateData* data = DataOf(L)) RegisterPushingCall(L, data);
  return 0;
}

}  // namespace luart::detail
