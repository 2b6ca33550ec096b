// state.h - script states and the engine's per-state pointer.
// A state made by NewState allocates through the fast heap, within the memory limit of limits.h,
// and runs under its time limit. It has the standard libraries the engine uses (base, package,
// string, math, table) with the loaders of loader.h in place of the stock ones (text only), and
// with the stock functions a script could crash the process with replaced: unpack counts its range
// without overflow ("too many results to unpack"), the pattern functions refuse a pattern too
// deep for the matcher's recursion or taking too many of its steps ("pattern too complex"), the
// functions whose native loops a script sets the length of count their work against the time
// limits of limits.h (string.rep, table.sort, table.concat and the like),
// getmetatable gives a script a view of a userdata's metatable so that its finalisers run as timed
// calls (a finaliser's error is reported through the message handler below, never raised where the
// collector ran), and string.dump is gone. Close it with lua_close: everything it allocated goes
// back to the heap.
// Each state carries one pointer for the engine (its script context), kept with the state's
// allocator data so every coroutine of the state sees the same pointer, and the message handler of
// the errors the runtime catches itself.
#pragma once

#include <lua.hpp>

#include "luart/export.h"

extern "C" {

// Sets / reads the state's engine pointer (null until set). Any coroutine of the state may be
// given. States that NewState did not make have no such pointer: setting is ignored, reading
// gives null.
LUART_API void lua_setawesomedata(lua_State* L, void* data);
LUART_API void* lua_getawesomedata(lua_State* L);

}  // extern "C"

namespace luart {

// A new prepared state, or null when it can't be made. Its libraries were opened in the order
// base, package, string, math, table; do not open base or package again, that would bring back the
// stock file loaders.
LUART_API lua_State* NewState();

// The handler of the errors of a state's script finalisers, called as a message handler (the error
// value on top, on the finaliser's thread, with its stack): it reports them. None: they pass
// silently. Ignored for states NewState did not make.
LUART_API void SetMessageHandler(lua_State* L, lua_CFunction handler);

}  // namespace luart
