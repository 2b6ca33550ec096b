// limits.h - the bounds that scripts run within: the memory all the states NewState made hold
// together, and the time one call from the engine into a state may take.
// Memory: each state's allocator counts the bytes the state holds; a block that would take the sum
// past the limit is refused, and the script sees "not enough memory" (an error its own pcall can
// catch). The engine objects scripts make are charged to the same sum (Charge). While no protected
// call of ProtectedCall runs in a state (the engine pushing arguments, setting globals, collecting),
// the state may go a fixed reserve past the limit, so the engine's own small pushes, which no
// script error could catch, do not fail when a script has taken all of it.
// Time: a call made through ProtectedCall, with the calls it leads to inside it (a script calling
// the engine calling a script), may run for the time limit; then the script is stopped with an
// error naming the handler the engine called (and the engine object it was called for, where the
// describer set below knows it), raised again at every instruction the script runs until the
// outermost call has returned, so no pcall of the script keeps it going. The clock (the platform's
// clock, so tests can move it by hand) is read only by the states' count hook, once every thousand
// instructions; what every instruction pays for the hook is Lua's own count. Code that runs in a
// native function is not interrupted; the next instruction after it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "luart/export.h"

namespace luart {

constexpr size_t kDefaultMemoryLimit = size_t(512) << 20;
constexpr uint32_t kDefaultTimeLimitMs = 5000;
// How far past the limit a state may go while none of its protected calls runs.
constexpr size_t kEngineMemoryReserve = size_t(16) << 20;

// The most bytes all the states together may hold (the process's setting).
LUART_API void SetMemoryLimit(size_t bytes);
LUART_API size_t MemoryLimit();
// The bytes all the states hold now, the charges below included.
LUART_API size_t MemoryInUse();
// Engine objects that scripts make and own (a constructor's result) count against the limit as well,
// by their size, until they are deleted, also while their deletion waits: Charge takes the bytes as
// an allocation of L would take them (false, taking nothing, when that would pass the limit);
// Discharge gives them back.
LUART_API bool Charge(lua_State* L, size_t bytes);
LUART_API void Discharge(size_t bytes);

// The longest one call from the engine may run, in milliseconds; 0: no limit.
LUART_API void SetTimeLimit(uint32_t milliseconds);
LUART_API uint32_t TimeLimit();

// lua_pcall under the time limit: the engine's way into a state. Calls made inside it share its
// time. States that NewState did not make are called as lua_pcall calls them.
LUART_API int ProtectedCall(lua_State* L, int nargs, int nresults, int errfunc);

// Names the value at `index` for the message of a stopped call ("Sprite 'Ball'"), or gives ""
// when it does not know it. Must not call scripts. The engine sets one for its objects.
using ValueDescriber = std::string (*)(lua_State* L, int index);
LUART_API void SetValueDescriber(ValueDescriber describer);

}  // namespace luart
