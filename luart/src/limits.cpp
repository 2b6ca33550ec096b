// limits.cpp - the allocator of every state, which counts and bounds the memory all states hold,
// and the count hook and protected call that bound the time of one call from the engine.
#include "luart/limits.h"

#include <atomic>
#include <string>

#include "StateData.h"
#include "luart/fastheap.h"
#include "platform/clock.h"

namespace luart {
namespace {

std::atomic<size_t> g_limit{kDefaultMemoryLimit};
std::atomic<size_t> g_held{0};
std::atomic<uint32_t> g_timeLimitMs{kDefaultTimeLimitMs};
std::atomic<ValueDescriber> g_describer{nullptr};

// Takes `more` bytes from what the states may hold; false when that would pass `limit`.
bool Take(size_t more, size_t limit) {
  if (g_held.fetch_add(more, std::memory_order_relaxed) + more <= limit) return true;
  g_held.fetch_sub(more, std::memory_order_relaxed);
  return false;
}

void Give(size_t less) { g_held.fetch_sub(less, std::memory_order_relaxed); }

// What all the states may hold while a state takes more: the limit, and past it the reserve while
// none of that state's protected calls runs (or for a state NewState did not make).
size_t LimitFor(const detail::StateData* data) {
  return g_limit.load(std::memory_order_relaxed) + (data && data->calls > 0 ? 0 : kEngineMemoryReserve);
}

void SetHookInterval(lua_State* L, int interval) {
  if (lua_gethookcount(L) != interval) lua_sethook(L, detail::TimeHook, LUA_MASKCOUNT, interval);
}

// "function <file:line>" (or "chunk <file>") for the outermost function the main thread runs: the
// one the engine called. With `describe`, " for " and what the describer says of the first of its
// first two arguments it knows.
std::string HandlerName(lua_State* main, bool describe) {
  lua_Debug outermost;
  bool found = false;
  for (int level = 0;; ++level) {
    lua_Debug ar;
    if (!lua_getstack(main, level, &ar)) break;
    outermost = ar;
    found = true;
  }
  if (!found || !lua_getinfo(main, "S", &outermost)) return "function ?";
  std::string name;
  if (outermost.what[0] == 'C')
    name = "native function";
  else if (outermost.what[0] == 'm')
    name = "chunk <" + std::string(outermost.short_src) + ">";
  else
    name = "function <" + std::string(outermost.short_src) + ":" + std::to_string(outermost.linedefined) + ">";
  const ValueDescriber describer = g_describer.load();
  if (!describe || !describer || !lua_checkstack(main, 1)) return name;
  for (int argument = 1; argument <= 2; ++argument) {
    if (!lua_getlocal(main, &outermost, argument)) break;
    std::string object;
    try {
      object = describer(main, -1);
    } catch (...) {
    }
    lua_pop(main, 1);
    if (!object.empty()) return name + " for " + object;
  }
  return name;
}

// DataOf, inlined where every call from the engine looks it up (the exported one is reached through
// the library's symbol table).
inline detail::StateData* StateDataOf(lua_State* L) {
  void* data = nullptr;
  if (lua_getallocf(L, &data) != detail::Allocate) return nullptr;
  return static_cast<detail::StateData*>(data);
}

// The end of the outermost protected call whose hook started the clock: the deadline goes, and a
// state that was being stopped runs on as before.
[[gnu::noinline, gnu::cold]] void EndTimedCall(detail::StateData* data) {
  data->deadline = 0;
  if (!data->expired) return;
  data->expired = false;
  data->stopMessage.clear();
  SetHookInterval(data->main, detail::kHookInterval);
}

}  // namespace

namespace detail {

StateData* DataOf(lua_State* L) { return StateDataOf(L); }

void* Allocate(void* user, void* block, size_t oldSize, size_t size) {
  auto* data = static_cast<StateData*>(user);
  if (size == 0) {
    fast_free(block);
    Give(oldSize);
    if (block && block == data->stateBlock && data->ownedByState) delete data;  // the state is gone
    return nullptr;
  }
  if (size <= oldSize) {
    // Shrinking never fails: when the heap can't move the block, it stays as large as it was.
    void* smaller = fast_realloc(block, size);
    Give(oldSize - size);
    return smaller ? smaller : block;
  }
  const size_t more = size - oldSize;
  if (!Take(more, LimitFor(data)))
    return nullptr;
  void* larger = fast_realloc(block, size);
  if (!larger) {
    Give(more);
    return nullptr;
  }
  if (!data->stateBlock) data->stateBlock = larger;
  return larger;
}

void TimeHook(lua_State* L, lua_Debug*) {
  StateData* data = DataOf(L);
  if (!data) return;
  const uint32_t limitMs = g_timeLimitMs.load(std::memory_order_relaxed);
  if (data->calls == 0 || limitMs == 0) {
    SetHookInterval(L, kHookInterval);  // a coroutine that was stopping a call before
    return;
  }
  if (!data->expired) {
    const int64_t now = platform::PerformanceCounter();  // nanoseconds
    if (data->deadline == 0) {
      data->deadline = now + int64_t(limitMs) * 1000000;
      return;
    }
    if (now < data->deadline) return;
    data->expired = true;  // the deadline stays set until the outermost call ends
    data->stopMessage = HandlerName(data->main, L == data->main) + " ran longer than " + std::to_string(limitMs) +
                        " ms and was stopped";
  }
  // From now on every instruction of the state stops: no pcall of the script catches it for good.
  SetHookInterval(L, 1);
  SetHookInterval(data->main, 1);
  lua_pushlstring(L, data->stopMessage.data(), data->stopMessage.size());
  lua_error(L);
}

}  // namespace detail

void SetMemoryLimit(size_t bytes) { g_limit.store(bytes); }
size_t MemoryLimit() { return g_limit.load(); }
size_t MemoryInUse() { return g_held.load(); }

bool Charge(lua_State* L, size_t bytes) { return Take(bytes, LimitFor(StateDataOf(L))); }

void Discharge(size_t bytes) {
  if (bytes != 0) Give(bytes);
}

void SetTimeLimit(uint32_t milliseconds) { g_timeLimitMs.store(milliseconds); }
uint32_t TimeLimit() { return g_timeLimitMs.load(); }

void SetValueDescriber(ValueDescriber describer) { g_describer.store(describer); }

int ProtectedCall(lua_State* L, int nargs, int nresults, int errfunc) {
  detail::StateData* data = StateDataOf(L);
  if (!data) return lua_pcall(L, nargs, nresults, errfunc);
  // Globals cleared late (globals.h) are cleared before any script runs.
  if (!data->notedGlobals.empty()) detail::ClearNotedGlobals(L, data);
  ++data->calls;
  // lua_pcall catches every error raised inside it (the runtime's C++ build included), so the count
  // always comes back down here.
  const int status = lua_pcall(L, nargs, nresults, errfunc);
  // A call shorter than the hook's interval never started its clock: nothing to undo.
  if (--data->calls == 0 && data->deadline != 0) EndTimedCall(data);
  return status;
}

}  // namespace luart
