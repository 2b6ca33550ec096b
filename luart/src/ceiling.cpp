// ceiling.cpp - the sum the memory ceiling bounds, the holdings outside the heap, and the counted
// heap's blocks: each has a 16-byte header in front that says how many bytes were taken for it
// (with the room for its alignment) and whether they count, so that it is given back whichever
// thread frees it. The counted heap refuses nothing for the ceiling (its doors are elsewhere).
// Each thread keeps its own changes of the sum in a tally (HeapThread::unsummed) and adds it to the
// shared sum once it reaches kTallyBatch either way, when the thread takes a holding that may be
// refused, and when the thread ends, so that a block allocated and freed costs no atomic operation.
#include "luart/ceiling.h"

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstdint>
#include <cstdlib>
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

thread_local detail::HeapThread t_heap __attribute__((tls_model("initial-exec")));

// How far a thread's tally runs either way before it is added to the shared sum (ceiling.h).
constexpr int64_t kTallyBatch = detail::kTallySlack;

// Adds the calling thread's tally to the shared sum as the thread ends: made the first time the
// thread adds its tally (Summed), its end makes every later change of the thread go straight to
// the shared sum.
struct TallyAtExit {
  bool made = false;
  ~TallyAtExit() {
    detail::HeapThread& thread = t_heap;
    thread.ended = true;
    thread.slack = 0;
    g_held.fetch_add(thread.unsummed, std::memory_order_relaxed);
    thread.unsummed = 0;
  }
};
thread_local TallyAtExit t_tallyAtExit;

// Adds the thread's tally to the shared sum; the first time, the thread's batches start.
[[gnu::noinline]] void Summed(detail::HeapThread& thread) {
  g_held.fetch_add(thread.unsummed, std::memory_order_relaxed);
  thread.unsummed = 0;
  if (thread.slack == 0 && !thread.ended) {
    t_tallyAtExit.made = true;
    thread.slack = kTallyBatch;
  }
}

// Changes the sum by `bytes` (given back when negative) in the thread's tally.
inline void Tally(detail::HeapThread& thread, int64_t bytes) {
  thread.unsummed += bytes;
  if (static_cast<uint64_t>(thread.unsummed + thread.slack) > static_cast<uint64_t>(2 * thread.slack)) Summed(thread);
}

// The sum as the calling thread sees it: the shared part and its own tally (the other threads'
// tallies are kTallySlack each at most).
int64_t Held() { return g_held.load(std::memory_order_relaxed) + t_heap.unsummed; }

// Whether a sum of `held` is within `limit`.
bool Within(int64_t held, size_t limit) { return held <= 0 || static_cast<uint64_t>(held) <= limit; }

struct alignas(16) BlockHeader {
  size_t taken;     // the bytes asked of malloc for the block, its header and alignment included
  uint32_t offset;  // from what malloc gave to the block
  uint32_t counted; // the bytes count against the ceiling
};
static_assert(sizeof(BlockHeader) == 16, "blocks stay aligned to 16 bytes");

// The collector's step for the kilobytes given as a light userdata, as a protected function.
int CollectorStep(lua_State* L) {
  lua_gc(L, LUA_GCSTEP, static_cast<int>(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1))));
  return 0;
}

}  // namespace

namespace detail {

size_t Limit() { return g_limit.load(std::memory_order_relaxed); }

bool Take(size_t more, size_t limit) {
  HeapThread& thread = t_heap;
  const int64_t added = static_cast<int64_t>(more) + thread.unsummed;
  thread.unsummed = 0;
  if (Within(g_held.fetch_add(added, std::memory_order_relaxed) + added, limit)) return true;
  g_held.fetch_sub(static_cast<int64_t>(more), std::memory_order_relaxed);
  return false;
}

void TakeAnyway(size_t more) { Tally(t_heap, static_cast<int64_t>(more)); }

void Give(size_t less) {
  HeapThread& thread = t_heap;
  Tally(thread, -static_cast<int64_t>(less));
  thread.given += less;
}

std::string Megabytes(size_t bytes) {
  const size_t tenths = bytes / (size_t(1) << 20) * 10 + (bytes % (size_t(1) << 20)) * 10 / (size_t(1) << 20);
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : std::string()) + " MB";
}

HeapThread& ThisHeapThread() { return t_heap; }

void StepCollector(lua_State* L, size_t bytes) {
  const size_t kilobytes = std::min<size_t>(bytes >> 10, INT_MAX);
  // A finaliser the step runs may raise: the step is protected, and the error is dropped, as one
  // of the collector's own steps would leave it to the allocation that ran it.
  if (lua_cpcall(L, CollectorStep, reinterpret_cast<void*>(kilobytes)) != 0) lua_pop(L, 1);
}

bool CountBlock(size_t bytes) {
  HeapThread& thread = t_heap;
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
  t_heap.counted += bytes;
  return true;
}

void HoldAnyway(size_t bytes) {
  detail::HeapThread& thread = t_heap;
  Tally(thread, static_cast<int64_t>(bytes));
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

extern "C" {

void* luart_counted_allocate(size_t size, size_t alignment) {
  luart::detail::HeapThread& thread = luart::t_heap;
  if (thread.requestsToFailure != 0 && --thread.requestsToFailure == 0) {
    ++thread.refused;
    return nullptr;
  }
  const size_t offset = alignment <= sizeof(luart::BlockHeader) ? sizeof(luart::BlockHeader) : alignment;
  if (size > SIZE_MAX - offset) {
    ++thread.refused;
    return nullptr;
  }
  const size_t taken = size + offset;
  void* raw = nullptr;
  if (offset == sizeof(luart::BlockHeader))
    raw = std::malloc(taken);
  else if (posix_memalign(&raw, alignment, taken) != 0)
    raw = nullptr;
  if (raw == nullptr) {
    ++thread.refused;
    return nullptr;
  }
  // Counted once it is made: inside an engine call, whatever the ceiling.
  const bool counted = thread.calls != 0;
  if (counted) {
    luart::Tally(thread, static_cast<int64_t>(taken));
    thread.counted += taken;
  }
  auto* block = static_cast<unsigned char*>(raw) + offset;
  auto* header = reinterpret_cast<luart::BlockHeader*>(block) - 1;
  header->taken = taken;
  header->offset = static_cast<uint32_t>(offset);
  header->counted = counted;
  return block;
}

void luart_counted_free(void* block) {
  if (block == nullptr) return;
  const auto* header = static_cast<const luart::BlockHeader*>(block) - 1;
  if (header->counted) luart::detail::Give(header->taken);
  std::free(static_cast<unsigned char*>(block) - header->offset);
}

}  // extern "C"
