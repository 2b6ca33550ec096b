// luaopen_tessel7.h - the engine's script module as other modules and the host reach it.
// luaopen_tessel7 opens the module in a state (returns 1, the stack as it was):
// the runtime functions, the module functions, the class constructors and the constants become
// globals. SwigPushNewObject_tessel7 pushes an engine object as a script object of the type given
// (owned by the script when `own` is non-zero), or nil for a null pointer.
#pragma once

#include <lua.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/script/SwigRuntime.h"

extern "C" {
TESSEL7_API int luaopen_tessel7(lua_State* L);
TESSEL7_API SwigObject* SwigPushNewObject_tessel7(lua_State* L, void* pointer, SwigTypeInfo* type, int own);
}
