// libraries.h - the standard libraries of a state NewState makes.
#pragma once

#include <lua.hpp>

namespace luart::detail {

// Opens base, package, string, math and table, in this order, puts the loaders of loader.h in
// place of the stock ones, replaces the stock functions a script could crash or hang the process
// with, and makes the state's pushing call (limits.h). A lua_CFunction for lua_cpcall; returns 0.
int OpenLibraries(lua_State* L);

}  // namespace luart::detail
