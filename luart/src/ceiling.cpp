// ceiling.cpp - the sum the memory ceiling bounds and the holdings outside the heap (the counted
// heap's blocks are made and freed inline, ceiling.h). The counted heap refuses nothing for the
// ceiling (its doors are elsewhere). Each thread keeps its own changes of the sum in a tally
// (HeapThread::unsummed) and adds it to the shared sum once it reaches kTallyBatch either way, when
// the thread takes a holding that may be refused, and when the thread ends, so that a block
// allocated and freed costs no atomic operation and no call.
#include "luart/ceiling.h"

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "Account.h"
#include "luart/limits.h"

namespace luart {
namespace {

std::atomic<size_t> g_limit{kDefaultMemoryLimit};
// The shared part of the sum: what every thread has added of its tally. It may read below the sum,
// even below zero, while one thread's tally holds what another's gave back.
std::atomic<int64_t> g_held{0};

// How far a thread's tally runs either way before it is added to the shared sum (ceiling.h).
constexpr int64_t kTallyBatch = detail::kTallySlack;

// Adds the calling thread's tally to the shared sum as the thread ends: made the first time the
// thread adds its tally (Summed), its end makes every later change of the thread go straight to
// the shared sum.
struct TallyAtExit {
  bool made = false;
  ~TallyAtExit() {
    detail::HeapThread& thread = detail::ThisHeapThread();
    thread.ended = true;
    thread.slack = 0;
    g_held.fetch_add(thread.unsummed, std::memory_order_relaxed);
    thread.unsummed = 0;
  }
};
thread_local TallyAtExit t_tallyAtExit;

// The sum as the calling thread sees it: the shared part and its own tally (the other threads'
// tallies are kTallySlack each at most).
int64_t Held() { return g_held.load(std::memory_order_relaxed) + detail::ThisHeapThread().unsummed; }

// Whether a sum of `held` is within `limit`.
bool Within(int64_t held, size_t limit) { return held <= 0 || static_cast<uint64_t>(held) <= limit; }

// The collector's step for the kilobytes given as a light userdata, as a protected function.
int CollectorStep(lua_State* L) {
  lua_gc(L, LUA_GCSTEP, static_cast<int>(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1))));
  return 0;
}

}  // namespace

namespace detail {

__thread HeapThread t_heapThread __attribute__((tls_model("initial-exec")));

void Summed(HeapThread& thread) {
  g_held.fetch_add(thread.unsummed, std::memory_order_relaxed);
  thread.unsummed = 0;
  if (thread.slack == 0 && !thread.ended) {
    t_tallyAtExit.made = true;
    thread.slack = kTallyBatch;
  }
}

size_t Limit() { return g_limit.load(std::memory_order_relaxed); }

bool Take(size_t more, size_t limit) {
  HeapThread& thread = ThisHeapThread();
  const int64_t added = static_cast<int64_t>(more) + thread.unsummed;
  thread.unsummed = 0;
  if (Within(g_held.fetch_add(added, std::memory_order_relaxed) + added, limit)) return true;
  g_held.fetch_sub(static_cast<int64_t>(more), std::memory_order_relaxed);
  return false;
}

void TakeAnyway(size_t more) { Tally(ThisHeapThread(), static_cast<int64_t>(more)); }

void Give(size_t less) {
  HeapThread& thread = ThisHeapThread();
  Tally(thread, -static_cast<int64_t>(less));
  thread.given += less;
}

std::string Megabytes(size_t bytes) {
  const size_t tenths = bytes / (size_t(1) << 20) * 10 + (bytes % (size_t(1) << 20)) * 10 / (size_t(1) << 20);
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : std::string()) + " MB";
}

void StepCollector(lua_State* L, size_t bytes) {
  const size_t kilobytes = std::min<size_t>(bytes >> 10, INT_MAX);
  // A finaliser the step runs may raise: the step is protected, and the error is dropped, as one
  // of the collector's own steps would leave it to the allocation that ran it.
  if (lua_cpcall(L, CollectorStep, reinterpret_cast<void*>(kilobytes)) != 0) lua_pop(L, 1);
}

bool CountBlock(size_t bytes) {
  HeapThread& thread = ThisHeapThread();
  if (thread.calls == 0) return false;
  Tally(thread, static_cast<int64_t>(bytes));
  thread.counted += bytes;
  return true;
}

}  // namespace detail

void SetMemoryLimit(size_t bytes) { g_limit.store(bytes); }
size_t MemoryLimit() { return g_limit.load(); }
size_t MemoryInUse() {
  const int64_t held = Held();
  return held > 0 ? static_cast<size_t>(held) : 0;
}

bool Hold(size_t bytes) {
  if (bytes == 0) return true;
  if (!detail::Take(bytes, detail::Limit())) return false;
  detail::ThisHeapThread().counted += bytes;
  return true;
}

void HoldAnyway(size_t bytes) {
  detail::HeapThread& thread = detail::ThisHeapThread();
  detail::Tally(thread, static_cast<int64_t>(bytes));
  thread.counted += bytes;
}
void Release(size_t bytes) { detail::Give(bytes); }
std::string HeldAgainstLimit() {
  return "the scene holds " + detail::Megabytes(MemoryInUse()) + " of its " + detail::Megabytes(MemoryLimit()) +
         " limit";
}

bool Fits(size_t bytes) {
  const size_t limit = detail::Limit();
  return bytes <= limit && Within(Held(), limit - bytes);
}

}  // namespace luart
