// state.h - script states and the engine's per-state pointer.
// A state made by NewState allocates through the fast heap and has the standard libraries the
// engine uses (base, package, string, math, table) with the script-file loaders of loader.h in
// place of the stock ones. Close it with lua_close: everything it allocated goes back to the heap.
// Each state carries one pointer for the engine (its script context), kept with the state's
// allocator data so every coroutine of the state sees the same pointer.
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

}  // namespace luart
