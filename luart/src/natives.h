// natives.h - the stock library functions whose native work a script sets the length of, counted.
// Lua's own string.rep, table.sort, concat, insert, remove, maxn, foreach and foreachi run their
// loops inside one native call, where the count hook never looks at the clock; a script sets how
// long they run (a count, a table's length, an order function that calls sort again). A state's
// are the runtime's own, giving what Lua 5.1's give (results, errors, the order of an order
// function's calls) while counting their work as native steps (StateData.h), which look at the
// clock of the call they run in every so many, so a call or a frame whose time is spent is stopped
// inside them. string.rep with an empty string or a count of 0 or less costs nothing, and checks the
// size of its result before it builds it: one that can't be had is "not enough memory" as the
// allocator says it. The stock string.format, upper, lower, reverse, sub, tonumber, print, error
// and assert, whose work is one pass over their string arguments, are wrapped to count those bytes
// before they run. collectgarbage looks at the clock before a collection ("collect", "step"), and a
// collector step multiplier ("setstepmul") of 0, less, or more than kMaxCollectorStepMultiplier
// works as that one: each step of the collector, which an allocation may set off, stays short of a
// whole collection (what it answers is what the script set).
#pragma once

#include <lua.hpp>

namespace luart::detail {

// The most work one step of the collector does (Lua's default is 200): about a hundred kilobytes.
constexpr int kMaxCollectorStepMultiplier = 10000;

// With the base, string and table libraries open: gives them the runtime's functions above.
void OpenNatives(lua_State* L);

}  // namespace luart::detail
