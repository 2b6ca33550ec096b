// limits.cpp - the allocator of every state, which counts and bounds the memory all states hold,
// the count hook and protected call that bound the time of one call from the engine and of a
// frame's calls, and the pushing call that pushes a call's values under protection.
#include "luart/limits.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <string>

#include "Account.h"
#include "FastHeap.h"
#include "StateData.h"
#include "luart/ceiling.h"
#include "luart/fastheap.h"
#include "luart/guard.h"
#include "platform/clock.h"

namespace luart {
namespace {

std::atomic<uint32_t> g_timeLimitMs{kDefaultTimeLimitMs};
std::atomic<uint32_t> g_frameTimeLimitMs{kDefaultFrameTimeLimitMs};
std::atomic<ValueDescriber> g_describer{nullptr};

constexpr int64_t kNanosecondsPerMs = 1000000;

// A pushing call keeps copies of the first arguments it passes (PushingCall), in its own stack
// slots from this one on (slot 1 is the PushedCall).
constexpr int kKeptArguments = 2;
constexpr int kFirstKeptArgument = 2;

// The script time of the thread's frame: whether one began, the time the calls ended since have
// run, and the clocks of timed calls running now (of any state) with when the first one started.
struct FrameAccount {
  bool begun = false;
  int64_t spent = 0;
  int clocks = 0;
  int64_t openSince = 0;
};
thread_local FrameAccount t_frame;

// Whether the state's allocator refuses a request past the ceiling now: only while the state's
// script runs inside a protected call (ProtectedCall), never while the engine works in it (a bound
// operation, a finaliser of the engine's, what a call pushes), so that no Lua API call the engine
// makes, inside a protected call or outside one, fails for the ceiling.
bool RefusesPastCeiling(const detail::StateData* data) {
  return data->calls > 0 && detail::ThisHeapThread().working == 0;
}

// A script of the state runs on the thread: what it allocates is its own (the engine work that
// called it resumes as it returns).
class ScriptRuns {
 public:
  ScriptRuns() : m_thread(detail::ThisHeapThread()), m_refusing(m_thread.refusing), m_working(m_thread.working) {
    m_thread.refusing = 0;
    m_thread.working = 0;
  }
  ~ScriptRuns() {
    m_thread.refusing = m_refusing;
    m_thread.working = m_working;
  }
  ScriptRuns(const ScriptRuns&) = delete;
  ScriptRuns& operator=(const ScriptRuns&) = delete;

 private:
  detail::HeapThread& m_thread;
  int m_refusing;
  int m_working;
};

// Sets the hook of a thread of the state: every kHookInterval instructions while its call runs on;
// once the call is being stopped, at every instruction and every call, so that a native function
// called from another (which runs no instruction) is stopped as well.
void SetHook(lua_State* L, bool stopping) {
  const int mask = stopping ? LUA_MASKCOUNT | LUA_MASKCALL : LUA_MASKCOUNT;
  const int interval = stopping ? 1 : detail::kHookInterval;
  if (lua_gethookmask(L) != mask || lua_gethookcount(L) != interval) lua_sethook(L, detail::TimeHook, mask, interval);
}

// A function as lua_getinfo's "S" describes it: "function <file:line>", "chunk <file>" or "native
// function".
std::string Describe(const lua_Debug& ar) {
  if (ar.what[0] == 'C') return "native function";
  if (ar.what[0] == 'm') return "chunk <" + std::string(ar.short_src) + ">";
  return "function <" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ">";
}

// The outermost function `thread` runs, a pushing call's own level left out (the engine called the
// function above it), as FunctionName names it. With `describe`, " for " and what the describer
// says of the first of its first two arguments it knows: the copies a pushing call keeps (a handler
// need not name its parameters), else the function's first two parameters.
std::string HandlerName(lua_State* thread, bool describe) {
  lua_Debug outermost;
  lua_Debug above;  // the level just inside `outermost`
  int levels = 0;
  for (lua_Debug ar; lua_getstack(thread, levels, &ar); ++levels) {
    above = outermost;
    outermost = ar;
  }
  lua_Debug pushing;
  const bool pushed = levels >= 2 && IsPushingCall(thread, &outermost);
  if (pushed) {
    pushing = outermost;
    outermost = above;
  }
  if (levels == 0 || !lua_getinfo(thread, "S", &outermost)) return "function ?";
  const std::string name = Describe(outermost);
  if (!describe || !lua_checkstack(thread, 1)) return name;
  for (int argument = 1; argument <= kKeptArguments; ++argument) {
    if (!(pushed ? lua_getlocal(thread, &pushing, kFirstKeptArgument + argument - 1)
                 : lua_getlocal(thread, &outermost, argument)))
      break;
    const std::string object = DescribeValue(thread, -1);
    lua_pop(thread, 1);
    if (!object.empty()) return name + " for " + object;
  }
  return name;
}

// What runs on `L` for the message of a stopped call: the finaliser when `L` runs one, else the
// handler the engine called.
std::string RunningName(const detail::StateData* data, lua_State* L) {
  return L == data->finaliser ? "finaliser " + HandlerName(L, false) : HandlerName(data->main, L == data->main);
}

// The error that stops the calls of a state whose deadline has passed, naming what ran too long.
std::string StopMessage(const detail::StateData* data, const std::string& name) {
  if (data->stoppedByFrame)
    return name + " was stopped: the frame's scripts ran longer than " +
           std::to_string(g_frameTimeLimitMs.load(std::memory_order_relaxed)) + " ms";
  return name + " ran longer than " + std::to_string(g_timeLimitMs.load(std::memory_order_relaxed)) +
         " ms and was stopped";
}

// DataOf, inlined where every call from the engine looks it up (the exported one is reached through
// the library's symbol table).
inline detail::StateData* StateDataOf(lua_State* L) {
  void* data = nullptr;
  if (lua_getallocf(L, &data) != detail::Allocate) return nullptr;
  return static_cast<detail::StateData*>(data);
}

// Starts the clock of the outermost timed call, at its hook's first run, with the deadline the
// call's limit and what is left of the frame's give it. Returns whether the call may run on: true
// when neither limits it (no clock is started then) or while time is left.
bool StartClock(detail::StateData* data) {
  const uint32_t callMs = g_timeLimitMs.load(std::memory_order_relaxed);
  const uint32_t frameMs = g_frameTimeLimitMs.load(std::memory_order_relaxed);
  const bool frameBound = t_frame.begun && frameMs != 0;
  if (callMs == 0 && !frameBound) return true;
  const int64_t now = platform::PerformanceCounter();  // nanoseconds
  if (t_frame.clocks++ == 0) t_frame.openSince = now;
  int64_t budget = callMs != 0 ? int64_t(callMs) * kNanosecondsPerMs : std::numeric_limits<int64_t>::max() / 2;
  data->stoppedByFrame = false;
  if (frameBound) {
    const int64_t left = int64_t(frameMs) * kNanosecondsPerMs - t_frame.spent - (now - t_frame.openSince);
    if (left < budget) {
      budget = left;
      data->stoppedByFrame = true;
    }
  }
  data->timed = true;
  data->deadline = now + budget;
  return budget > 0;
}

// The end of the outermost timed call whose clock started: the frame is charged with its time, and
// a state that was being stopped runs on as before.
[[gnu::noinline, gnu::cold]] void EndClock(detail::StateData* data) {
  data->timed = false;
  if (--t_frame.clocks == 0 && t_frame.begun && g_frameTimeLimitMs.load(std::memory_order_relaxed) != 0)
    t_frame.spent += platform::PerformanceCounter() - t_frame.openSince;
  if (!data->expired) return;
  data->expired = false;
  data->stopMessage.clear();
  SetHook(data->main, false);
}

// The running timed call's look at the clock (its clock started at its first look, when a limit
// applies): whether it may run on. Once its time is spent it is being stopped, with the message
// naming `name()`: every instruction of the state raises it from now on (of `L` too, the thread
// that looked), so no pcall of the script catches it for good. The first look after the time ran
// out reads the clock once; every look after that reads nothing.
template <typename Name>
bool TimeLeft(detail::StateData* data, lua_State* L, Name name) {
  if (data->expired) return false;
  if (!data->timed) {
    // A call whose frame has no time left is stopped here, at its clock's start.
    if (StartClock(data)) return true;
  } else if (platform::PerformanceCounter() < data->deadline) {
    return true;
  }
  data->expired = true;  // the deadline stays set until the outermost call ends
  data->stopMessage = StopMessage(data, name());
  SetHook(L, true);
  SetHook(data->main, true);
  return false;
}

// Raises the error that stops the state's calls.
void RaiseStop(lua_State* L, const detail::StateData* data) {
  lua_pushlstring(L, data->stopMessage.data(), data->stopMessage.size());
  lua_error(L);
}

// The function of every pushing call: its one argument is the PushedCall, left below what the call
// pushes (the results are taken from the top). Copies of the first arguments stay below the
// function, so that the message of a call stopped for its time names the object the engine called
// the function for (HandlerName).
int PushingCall(lua_State* L) {
  const auto* call = static_cast<const PushedCall*>(lua_touserdata(L, 1));
  return Guard(L, [L, call] {
    int nargs = 0;
    {
      // What the engine pushes for the call is its own work, which the ceiling never cuts off
      // half-way: past the ceiling nothing is pushed and the call fails, else all of it is.
      const Unrefused pushing;
      if (!Fits(0)) {
        const std::string message = "not enough memory to call a handler (" + HeldAgainstLimit() + ")";
        lua_pushlstring(L, message.data(), message.size());
        lua_error(L);
      }
      nargs = call->push(L, call->data);
    }
    if (nargs < 0) return 0;
    const int kept = lua_checkstack(L, kKeptArguments) ? std::min(nargs, kKeptArguments) : 0;
    for (int i = 0; i < kept; ++i) {
      lua_pushvalue(L, kFirstKeptArgument + 1 + 2 * i);  // the argument, above the function and the copies
      lua_insert(L, kFirstKeptArgument + i);
    }
    lua_call(L, nargs, call->nresults);
    return call->nresults == LUA_MULTRET ? lua_gettop(L) - 1 - kept : call->nresults;
  });
}

// Notes where the script of the state is as its allocator refuses it: the innermost script function
// of the state's main thread (a coroutine's refusal is placed at its resume). Reads the stack only:
// nothing is allocated inside the allocator.
void NoteRefusal(detail::StateData* data, size_t bytes) {
  data->refused = true;
  data->refusedBytes = bytes;
  data->refusedAt[0] = '\0';
  lua_Debug ar;
  for (int level = 0; lua_getstack(data->main, level, &ar); ++level) {
    if (!lua_getinfo(data->main, "Sl", &ar) || ar.currentline <= 0) continue;
    std::snprintf(data->refusedAt, sizeof data->refusedAt, "%s:%d: ", ar.short_src, ar.currentline);
    return;
  }
}

// The memory error a call ends with (on top), once the call is over: where the script was refused,
// what it asked for when that was a megabyte or more, and the sum against the ceiling, as the
// engine's own refusals say it.
void SayWhereMemoryRanOut(lua_State* L, const detail::StateData* data) {
  const std::string asked = data->refusedBytes >= (size_t(1) << 20)
                                ? detail::Megabytes(data->refusedBytes) + " more asked for; "
                                : std::string();
  const std::string message = std::string(data->refusedAt) + "not enough memory (" + asked + HeldAgainstLimit() + ")";
  lua_pop(L, 1);
  lua_pushlstring(L, message.data(), message.size());
}

// lua_pcall of the function and `nargs` arguments on top, as the outermost or an inner timed call.
inline int TimedCall(lua_State* L, detail::StateData* data, int nargs, int nresults, int errfunc) {
  // Globals cleared late (globals.h) are cleared before any script runs.
  if (!data->notedGlobals.empty() && lua_cpcall(L, detail::ClearNotedGlobals, data) != 0) lua_pop(L, 1);
  detail::EnterTimedCall(data);
  data->refused = false;
  int status = 0;
  {
    // What the script allocates is its own, refused past the ceiling, until it calls a bound
    // operation in turn.
    const ScriptRuns script;
    // lua_pcall catches every error raised inside it (the runtime's C++ build included), so the
    // count always comes back down here.
    status = lua_pcall(L, nargs, nresults, errfunc);
  }
  detail::LeaveTimedCall(data);
  if (status == LUA_ERRMEM && data->refused) SayWhereMemoryRanOut(L, data);
  return status;
}

}  // namespace

namespace detail {

StateData* DataOf(lua_State* L) { return StateDataOf(L); }

void* Allocate(void* user, void* block, size_t oldSize, size_t size) {
  auto* data = static_cast<StateData*>(user);
  if (size == 0) {
    UncountedFree(block);
    detail::Give(oldSize);
    if (block && block == data->stateBlock && data->ownedByState) delete data;  // the state is gone
    return nullptr;
  }
  if (size <= oldSize) {
    // Shrinking never fails: when the heap can't move the block, it stays as large as it was.
    void* smaller = UncountedReallocate(block, size);
    detail::Give(oldSize - size);
    return smaller ? smaller : block;
  }
  const size_t more = size - oldSize;
  if (!RefusesPastCeiling(data))
    detail::TakeAnyway(more);
  else if (!detail::Take(more, detail::Limit())) {
    if (data->main) NoteRefusal(data, more);
    return nullptr;
  }
  void* larger = UncountedReallocate(block, size);
  if (!larger) {
    detail::Give(more);
    return nullptr;
  }
  if (!data->stateBlock) data->stateBlock = larger;
  return larger;
}

void TimeHook(lua_State* L, lua_Debug*) {
  StateData* data = DataOf(L);
  if (!data) return;
  if (data->calls == 0) {
    SetHook(L, false);  // a coroutine that was stopping a call before
    return;
  }
  if (TimeLeft(data, L, [data, L] { return RunningName(data, L); })) {
    SetHook(L, false);  // a coroutine that was stopping an earlier call
    return;
  }
  SetHook(L, true);  // a coroutine that resumes while its call is being stopped
  RaiseStop(L, data);
}

void LookAtClock(lua_State* L, StateData* data) {
  data->nativeSteps = 0;
  if (data->calls == 0 || TimeLeft(data, L, [data, L] { return RunningName(data, L); })) return;
  RaiseStop(L, data);
}

bool ChargedLook(lua_State* L, StateData* data) {
  data->nativeSteps = 0;
  return TimeLeft(data, L, [data, L] { return RunningName(data, L); });
}

bool EnterFinaliser(StateData* data, lua_State* L) {
  const bool own = data->calls == 0;
  EnterTimedCall(data);
  return TimeLeft(data, L, [data, L, own] { return own ? "finaliser " + FunctionName(L, -1) : RunningName(data, L); });
}

std::string FunctionName(lua_State* L, int index) {
  lua_Debug ar;
  lua_pushvalue(L, index);
  return lua_getinfo(L, ">S", &ar) ? Describe(ar) : "function ?";
}

void EnterTimedCall(StateData* data) { ++data->calls; }

void LeaveTimedCall(StateData* data) {
  // A call shorter than the hook's interval never started its clock: nothing to undo.
  if (--data->calls == 0 && data->timed) EndClock(data);
}

void RegisterPushingCall(lua_State* L, StateData* data) {
  lua_pushcfunction(L, PushingCall);
  data->callReference = luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace detail

void SetTimeLimit(uint32_t milliseconds) { g_timeLimitMs.store(milliseconds); }
uint32_t TimeLimit() { return g_timeLimitMs.load(); }

void SetFrameTimeLimit(uint32_t milliseconds) { g_frameTimeLimitMs.store(milliseconds); }
uint32_t FrameTimeLimit() { return g_frameTimeLimitMs.load(); }

void BeginFrame() {
  t_frame.begun = true;
  t_frame.spent = 0;
  if (t_frame.clocks > 0) t_frame.openSince = platform::PerformanceCounter();
}

bool ChargeWork(lua_State* L, size_t bytes) {
  detail::StateData* data = StateDataOf(L);
  if (detail::ChargeSteps(L, data, detail::ByteSteps(bytes))) return true;
  lua_pushlstring(L, data->stopMessage.data(), data->stopMessage.size());
  return false;
}

void SetValueDescriber(ValueDescriber describer) { g_describer.store(describer); }

std::string DescribeValue(lua_State* L, int index) {
  const ValueDescriber describer = g_describer.load();
  if (!describer) return std::string();
  try {
    return describer(L, index);
  } catch (...) {
    return std::string();
  }
}

int ProtectedCall(lua_State* L, int nargs, int nresults, int errfunc) {
  detail::StateData* data = StateDataOf(L);
  if (!data) return lua_pcall(L, nargs, nresults, errfunc);
  return TimedCall(L, data, nargs, nresults, errfunc);
}

int ProtectedCall(lua_State* L, const PushedCall& call, int errfunc) {
  detail::StateData* data = StateDataOf(L);
  // Neither pushes anything that could fail: the function is the registry's, made with the state.
  if (data)
    lua_rawgeti(L, LUA_REGISTRYINDEX, data->callReference);
  else
    lua_pushcfunction(L, PushingCall);
  lua_pushlightuserdata(L, const_cast<PushedCall*>(&call));
  if (!data) return lua_pcall(L, 1, call.nresults, errfunc);
  return TimedCall(L, data, 1, call.nresults, errfunc);
}

bool IsPushingCall(lua_State* L, lua_Debug* ar) {
  if (!lua_checkstack(L, 1) || !lua_getinfo(L, "f", ar)) return false;
  const bool pushing = lua_tocfunction(L, -1) == PushingCall;
  lua_pop(L, 1);
  return pushing;
}

}  // namespace luart
