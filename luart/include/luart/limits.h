// limits.h - the bounds that scripts run within: the memory all the states NewState made hold
// together, the time one call from the engine into a state may take, and the time all the calls of
// one frame may take together.
// Memory: each state's allocator counts the bytes the state holds in the one sum of the memory
// ceiling (ceiling.h), which also counts everything the engine holds for a scene; a block that
// would take the sum past the limit while the state's script runs inside a protected call of
// ProtectedCall is refused, and the script sees "not enough memory" (an error its own pcall can
// catch). What the engine does in a state is never refused for the limit (ceiling.h): outside
// those calls (the engine setting globals, collecting, letting go of references), and inside them
// while it works (a bound operation, what a PushedCall pushes), it is counted and goes on.
// Time: a call made through ProtectedCall, with the calls it leads to inside it (a script calling
// the engine calling a script, the finalisers that run meanwhile), may run for the time limit; then
// the script is stopped with an error naming the handler the engine called (and the engine object
// it was called for, where the describer set below knows it), raised again at every instruction the
// script runs until the outermost call has returned, so no pcall of the script keeps it going. A
// finaliser of a script that runs while no call does is a call of its own. Each finaliser looks at
// the clock of the call it is part of before it starts: one that would start once that call's time
// (or the frame's) is spent is not run, and the first of them is reported through the state's
// message handler (state.h) with the call's stop; so a collection of many short finalisers ends
// with the time it runs in. The calls of one frame (from one BeginFrame on the thread to the next)
// share the frame's time limit as well: a call started once the frame's time is spent is stopped at
// its first look at the clock, after at most a thousand instructions, with an error saying that the
// frame's time was spent; the next frame has its full time again. The clock (the platform's clock,
// so tests can move it by hand) is read by the states' count hook, once every thousand
// instructions, by each finaliser as it starts (and as it ends when it was a call of its own), by
// the native functions whose work a script sets the length of (the pattern functions, the string
// and table functions of natives.h, require's search, and the engine's work for a call where no
// error may be raised: strings crossing the boundary, the reporting of an error) every so many
// steps of that work, counted per state across the natives that call one another, by the compiler
// before each kilobyte of a script's text it reads (its work on a slice can grow with the text
// before it), by require's search before each file it looks up, by collectgarbage
// before a collection, and at the end of a call whose clock one of those started; what every
// instruction pays for the hook is Lua's own count. Once a call is being stopped, the hook runs at
// every instruction and at every call of a function, so a native function called from another
// native (which runs no instruction) is stopped as it is called. A single instruction or a stock
// native function outside that list runs to its end (its work is bounded by the memory limit: a
// concatenation or comparison of long strings, a table walk); the look after it stops the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "luart/export.h"

namespace luart {

constexpr size_t kDefaultMemoryLimit = size_t(512) << 20;
constexpr uint32_t kDefaultTimeLimitMs = 5000;
constexpr uint32_t kDefaultFrameTimeLimitMs = 2 * kDefaultTimeLimitMs;

// The memory ceiling: the most bytes all the states and what the engine holds for scenes may hold
// together (the process's setting).
LUART_API void SetMemoryLimit(size_t bytes);
LUART_API size_t MemoryLimit();
// The bytes they hold now.
LUART_API size_t MemoryInUse();

// The longest one call from the engine may run, in milliseconds; 0: no limit.
LUART_API void SetTimeLimit(uint32_t milliseconds);
LUART_API uint32_t TimeLimit();

// The longest all the calls of one frame may run together, in milliseconds; 0: no limit.
LUART_API void SetFrameTimeLimit(uint32_t milliseconds);
LUART_API uint32_t FrameTimeLimit();
// A frame begins on the calling thread: the time its calls have run starts again from nothing. The
// calls of a thread that never began a frame have no frame limit.
LUART_API void BeginFrame();

// lua_pcall under the time limit: the engine's way into a state. Calls made inside it share its
// time. States that NewState did not make are called as lua_pcall calls them.
LUART_API int ProtectedCall(lua_State* L, int nargs, int nresults, int errfunc);

// A call whose function and arguments are pushed inside the protected call. `push` pushes the
// function, then its arguments, and returns the number of arguments, or -1 when there is nothing to
// call after all (the call then gives no results: nil for each one asked for). It may raise script
// errors; a C++ exception it throws becomes one (guard.h).
using CallPusher = int (*)(lua_State* L, void* data);
struct PushedCall {
  CallPusher push;
  void* data;
  int nresults;
};
// ProtectedCall of such a call: a finaliser's error while pushing is the call's own error and
// reaches the message handler (`errfunc`, below what the call pushes), and no value is pushed
// before the protection. The push is engine work the memory ceiling never cuts off (ceiling.h):
// while the sum is past the ceiling nothing is pushed and the call fails with "not enough memory to
// call a handler (the scene holds ... of its ... limit)"; otherwise all of it is pushed. The call runs as a native function of the runtime (the
// pushing call) that calls what `push` pushed.
LUART_API int ProtectedCall(lua_State* L, const PushedCall& call, int errfunc);
// Whether the level `ar` (filled by lua_getstack) is a pushing call's own: traces of the script's
// stack leave it out, the engine having called the function above it.
LUART_API bool IsPushingCall(lua_State* L, lua_Debug* ar);

// Native work of `bytes` bytes (converted, copied, scanned) that the engine does for the timed
// call running in the state now, where no error may be raised (an error handler, pushing or
// reading values): it counts on that call's clock as the runtime's natives count theirs, so it is
// charged to the frame once the clock looks. When a look finds the call's time (or the frame's)
// spent, the call is being stopped from its next instruction on: false then, with the error that
// stops it pushed. True outside timed calls and for states NewState did not make.
LUART_API bool ChargeWork(lua_State* L, size_t bytes);

// Names the value at `index` for the message of a stopped call ("Sprite 'Ball'"), or gives ""
// when it does not know it. Must not call scripts. The engine sets one for its objects.
using ValueDescriber = std::string (*)(lua_State* L, int index);
LUART_API void SetValueDescriber(ValueDescriber describer);
// What the describer set says of the value at `index`; "" without one, or when it does not know it.
LUART_API std::string DescribeValue(lua_State* L, int index);

}  // namespace luart
