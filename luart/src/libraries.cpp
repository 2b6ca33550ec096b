// libraries.cpp - the standard libraries of a state, with the stock functions replaced that a
// script could crash or hang the process with: unpack (whose count overflows on a wide range), the
// pattern functions (whose matcher recurses once for each quantified item and capture, without a
// bound, until the C stack overflows), xpcall (whose handler, called for the error that stops a
// call that ran too long, would run with the count hook off) and string.dump (the writer of
// bytecode, which no state loads).
#include "libraries.h"

#include <climits>
#include <cstring>

#include "StateData.h"
#include "luart/loader.h"

namespace luart::detail {
namespace {

// The most nested calls of the matcher that a pattern may need, as later Lua versions bound it.
// Each takes a few dozen bytes of stack: safe on the smallest stack a script runs on.
constexpr size_t kMaxPatternDepth = 200;

// Where the character class that starts at `p` ends, as the matcher reads it; null when it is
// malformed (the matcher then says so).
const char* ClassEnd(const char* p, const char* end) {
  switch (*p++) {
    case '%':
      return p < end ? p + 1 : nullptr;
    case '[':
      if (p < end && *p == '^') ++p;
      do {  // a ']' right after '[' (or '[^') belongs to the set
        if (p >= end) return nullptr;
        if (*p++ == '%' && p < end) ++p;
      } while (p >= end || *p != ']');
      return p + 1;
    default:
      return p;
  }
}

// How deep the matcher recurses for the pattern: once for each single-character item followed by
// '?', '*', '+' or '-', and once for each '(' and ')'. The other items (plain characters, "%b",
// "%f", back references, the anchors) continue in a loop. The pattern ends at its first NUL, as
// the matcher reads it.
size_t PatternDepth(const char* p) {
  const char* end = p + std::strlen(p);
  size_t depth = 0;
  if (p < end && *p == '^') ++p;
  while (p < end) {
    switch (*p) {
      case '(':
      case ')':
        ++depth;
        ++p;
        continue;
      case '$':
        if (p + 1 == end) return depth;
        break;
      case '%':
        if (p + 1 < end && p[1] == 'b') {
          p += 4;
          continue;
        }
        if (p + 1 < end && p[1] == 'f') {
          p += 2;
          if (p >= end || *p != '[' || !(p = ClassEnd(p, end))) return depth;
          continue;
        }
        if (p + 1 < end && p[1] >= '0' && p[1] <= '9') {
          p += 2;
          continue;
        }
        break;
    }
    const char* classEnd = ClassEnd(p, end);
    if (!classEnd) return depth;
    if (classEnd < end && std::strchr("?*+-", *classEnd)) {
      ++depth;
      p = classEnd + 1;
    } else {
      p = classEnd;
    }
  }
  return depth;
}

// string.find, match, gmatch and gsub: refuses a pattern too deep for the matcher, then calls the
// stock function (upvalue 1) in place. Upvalue 2 is true for find, whose fourth argument asks for a
// plain search that uses no matcher.
int BoundedPatternFunction(lua_State* L) {
  const bool plain = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);
  const int type = lua_type(L, 2);
  if (!plain && (type == LUA_TSTRING || type == LUA_TNUMBER) && PatternDepth(lua_tostring(L, 2)) > kMaxPatternDepth)
    return luaL_error(L, "pattern too complex");
  return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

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

  lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
  for (const char* name : {"find", "match", "gmatch", "gsub"}) {
    lua_getfield(L, -1, name);
    lua_pushboolean(L, std::strcmp(name, "find") == 0);
    lua_pushcclosure(L, BoundedPatternFunction, 2);
    lua_setfield(L, -2, name);
  }
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  lua_pop(L, 1);
  return 0;
}

}  // namespace luart::detail
