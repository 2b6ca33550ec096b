// StockComparison.h - running the same script text in a state of the runtime and in a stock Lua
// state, to compare what the runtime's own library functions give with what Lua's own give.
#pragma once

#include <string>

#include <lua.hpp>

namespace luarttest {

// Runs `code` (which returns one string) in `L`: that string (the type's name for a value of
// another type), or "error: " and the message.
inline std::string Result(lua_State* L, const std::string& code) {
  if (luaL_loadbuffer(L, code.data(), code.size(), "=case") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    std::string text = std::string("error: ") + lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
  }
  std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
  lua_pop(L, 1);
  return text;
}

// What both states define: show (...) shows its values, each with its type; try (function, ...)
// shows pcall's results; all (subject, pattern) shows every match gmatch gives.
constexpr char kShow[] =
    "function show(...)\n"
    "  local parts = {}\n"
    "  for i = 1, select('#', ...) do local v = select(i, ...) parts[i] = type(v) .. ':' .. tostring(v) end\n"
    "  return table.concat(parts, '|')\n"
    "end\n"
    "function try(f, ...) return show(pcall(f, ...)) end\n"
    "function all(s, p)\n"
    "  local found = {}\n"
    "  for a, b in string.gmatch(s, p) do found[#found + 1] = show(a, b) end\n"
    "  return table.concat(found, ';')\n"
    "end";

}  // namespace luarttest
