// finalisers.h - the finalisers ("__gc") that scripts give their userdata, run as timed calls.
// Lua runs a userdata's "__gc" with the hooks of its thread off, so the count hook that stops a call
// which runs too long would never stop a script's finaliser; and an error a finaliser raises
// surfaces wherever the collector happened to run. A state NewState makes therefore never hands a
// userdata's metatable itself to a script: getmetatable gives a view of it, an empty table whose
// reads and writes reach the metatable, and a "__gc" written through the view is kept aside while
// the metatable's own "__gc" is the runtime's. That one runs the script's finaliser on a thread of
// its own, where the count hook runs, as a timed call (limits.h: inside the call running, or a call
// of its own), and reports its error through the state's message handler (state.h) instead of
// raising it. A finaliser that would start once that call's time is spent is not run. Finalisers
// run inside one another (one that collects runs those still waiting inside itself) at most
// kMaxFinaliserDepth deep; a deeper one is not run either. A finaliser not run is reported through
// the message handler, the first of them only until a finaliser runs again. A view reads as the
// metatable does, its "__gc" the script's; walking it (next, pairs) finds nothing, and rawset on it
// writes the view alone. A native "__gc" other than the runtime's is the engine's, which lets go of
// its objects: writing the "__gc" of such a metatable, even nil, is an error.
#pragma once

#include <lua.hpp>

namespace luart::detail {

// How deep the scripts' finalisers may run inside one another. Each level takes some fifteen native
// frames, and as each finaliser runs on a thread of its own, Lua's bound on nested native calls
// never counts them.
constexpr int kMaxFinaliserDepth = 8;

// Puts the runtime's getmetatable in place of the stock one.
void OpenFinalisers(lua_State* L);

}  // namespace luart::detail
