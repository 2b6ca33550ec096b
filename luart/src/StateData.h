// StateData.h - what the runtime keeps for each state it makes, beside the state itself.
// It is the user data of the state's allocator, so every coroutine of the state reaches it
// (lua_getallocf), and it lives exactly as long as the state: the allocator frees it together with
// the state's own block, the last one lua_close gives back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

namespace luart::detail {

struct StateData {
  void* awesome = nullptr;     // the engine's pointer (lua_setawesomedata)
  void* stateBlock = nullptr;  // the state's own block: the first one it allocates, the last it frees
  bool ownedByState = false;   // set once the state is made: freeing its block frees this too
  lua_State* main = nullptr;   // the state's main thread
  int calls = 0;               // timed calls (protected calls, finalisers) of the state running now
  bool timed = false;          // the clock of the outermost of them has started (at its hook's first run)
  int64_t deadline = 0;        // when it must end, once timed
  bool stoppedByFrame = false; // the deadline is the frame's, not the call's
  bool expired = false;        // that time has passed: the calls are being stopped
  std::string stopMessage;     // the error they are stopped with
  lua_State* finaliser = nullptr;          // the thread running a script's finaliser now, if any
  int finaliserDepth = 0;                  // the scripts' finalisers running now, one inside another
  bool refusalReported = false;            // a finaliser not run was reported, and none has run since
  lua_CFunction messageHandler = nullptr;  // reports the errors of finalisers (SetMessageHandler)
  int callReference = LUA_NOREF;           // the registry's reference of the pushing call (limits.h)
  bool closing = false;        // marked closing (globals.h): globals cleared between calls wait
  std::vector<std::string> notedGlobals;  // the globals waiting to be cleared, UTF-8
  uint64_t nativeSteps = 0;    // steps of native work counted since the last look at the clock
  std::optional<int> collectorStepMultiplier;  // the one the script set last, if any (natives.h)
  // Where the script was when its allocator last refused it for the ceiling ("file:line: ", or ""
  // when no script function was running), noted at the refusal for the error the call ends with.
  bool refused = false;
  char refusedAt[LUA_IDSIZE + 16] = {};
  size_t refusedBytes = 0;  // what it asked for
};

// Every how many instructions the count hook looks at the clock.
constexpr int kHookInterval = 1000;

// Every how many steps of native work (CountSteps) the clock is looked at: a millisecond or so of
// scanning or copying, a few when each step calls a function.
constexpr uint64_t kNativeStepsPerLook = uint64_t(1) << 16;
// The bytes of native work (copied, scanned) that count as one step.
constexpr size_t kNativeBytesPerStep = 16;

// The data of a state NewState made (any of its coroutines), or null.
StateData* DataOf(lua_State* L);

// The allocator of every state NewState makes; its user data is the state's StateData.
void* Allocate(void* user, void* block, size_t oldSize, size_t size);

// The count hook of every state NewState makes (each coroutine takes it from the thread that
// makes it): stops a timed call once it has run too long.
void TimeHook(lua_State* L, lua_Debug* ar);


// A native function's look at the clock of the timed call it runs in (`data` is DataOf(L)): when
// the call's time is spent, raises the error that stops it, as the count hook would. Reads the
// clock once (none outside a timed call); the count of native steps starts again.
void LookAtClock(lua_State* L, StateData* data);

// A native function's `steps` of work, in the state's count shared by every native that counts
// (so natives nested in one another count as one): every kNativeStepsPerLook steps, and at every
// step once the call is being stopped, looks at the clock (LookAtClock), so a native loop whose
// length a script sets is stopped with the call. `data` is DataOf(L); nothing is counted for a
// state NewState did not make.
inline void CountSteps(lua_State* L, StateData* data, uint64_t steps) {
  if (data && (data->expired || (data->nativeSteps += steps) >= kNativeStepsPerLook)) LookAtClock(L, data);
}
// The steps of `bytes` bytes of work, one at least.
inline uint64_t ByteSteps(size_t bytes) { return bytes / kNativeBytesPerStep + 1; }

// ChargeSteps's look at the clock: whether the call may run on (it is being stopped when not).
bool ChargedLook(lua_State* L, StateData* data);

// CountSteps for work where no error may be raised: the look it calls for finds whether the call
// may run on; when it may not, the call is being stopped from its next instruction on, and false
// is returned. True outside timed calls.
inline bool ChargeSteps(lua_State* L, StateData* data, uint64_t steps) {
  if (!data || data->calls == 0) return true;
  if (data->expired) return false;
  return (data->nativeSteps += steps) < kNativeStepsPerLook || ChargedLook(L, data);
}

// A script's finaliser is about to run, the function on top of `L` (the thread the collector runs
// on): enters a timed call for it (inside the call running, or one of its own) and looks at that
// call's clock (once, starting it when it has not started). False when its time is spent: the
// finaliser must not run, and `stopMessage` says why, as it stops the call (naming the finaliser
// when it was to be a call of its own). LeaveTimedCall follows either way.
bool EnterFinaliser(StateData* data, lua_State* L);

// The function at `index` of L's stack as the messages of stopped calls name it: "function
// <file:line>", "chunk <file>" or "native function".
std::string FunctionName(lua_State* L, int index);

// A timed call of the state starts and ends: the calls made through ProtectedCall and the
// finalisers of scripts. The outermost one's end ends its clock and charges the frame with it.
void EnterTimedCall(StateData* data);
void LeaveTimedCall(StateData* data);

// Clears the globals noted in a closing state (globals.h). A lua_CFunction for lua_cpcall, whose
// argument is the StateData.
int ClearNotedGlobals(lua_State* L);

// Makes the state's pushing call (limits.h) and keeps it in the registry. NewState calls it.
void RegisterPushingCall(lua_State* L, StateData* data);

}  // namespace luart::detail
