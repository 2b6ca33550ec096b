// globals.h - setting and clearing the script globals the engine names (an object's instance name,
// "_root", "this", the runtime's own functions).
// A state whose tree is going away (a scene closing) has its objects' names cleared by the
// thousand as the objects go. In a state marked closing, a name cleared while no call of the
// engine runs in it is only noted, and every noted name is cleared before the next call the engine
// makes into the state (ProtectedCall) and before the next global the engine sets, so a script
// that runs later (an unload handler) still reads each of them as nil. Collectors the garbage
// collector runs between calls are not calls of the engine: they may still find a noted name.
#pragma once

#include <string_view>

#include <lua.hpp>

#include "luart/export.h"

namespace luart {

// Sets the global `name` (raw, past any metatable of the globals) to the value on top of the
// stack, and pops it. Call it in protected mode (inside a call or under Protect, guard.h): pushing
// the name may fail.
LUART_API void SetGlobal(lua_State* L, std::u16string_view name);

// Sets the global `name` to nil (raw), at once or, in a closing state between calls, before the
// state next runs a script. Protected on its own: when the name can't be pushed, the global stays.
LUART_API void ClearGlobal(lua_State* L, std::u16string_view name);

// Marks a state NewState made as closing: it will run few scripts more before it is closed.
LUART_API void MarkClosing(lua_State* L);

}  // namespace luart
