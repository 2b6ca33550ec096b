// ceiling.cpp - the sum the memory ceiling bounds, the holdings outside the heap, and the counted
// heap's blocks: each has a 16-byte header in front that says how many bytes were taken for it
// (with the room for its alignment) and whether they count, so that it is given back whichever
// thread frees it. The counted heap refuses nothing for the ceiling (its doors are elsewhere).
#include "luart/ceiling.h"

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "Account.h"
#include "luart/faults.h"
#include "luart/limits.h"

namespace luart {
namespace {

std::atomic<size_t> g_limit{kDefaultMemoryLimit};
std::atomic<size_t> g_held{0};

thread_local detail::HeapThread t_heap __attribute__((tls_model("initial-exec")));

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
  if (g_held.fetch_add(more, std::memory_order_relaxed) + more <= limit) return true;
  g_held.fetch_sub(more, std::memory_order_relaxed);
  return false;
}

void TakeAnyway(size_t more) { g_held.fetch_add(more, std::memory_order_relaxed); }

void Give(size_t less) {
  g_held.fetch_sub(less, std::memory_order_relaxed);
  t_heap.given += less;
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
  TakeAnyway(bytes);
  thread.counted += bytes;
  return true;
}

}  // namespace detail

void SetMemoryLimit(size_t bytes) { g_limit.store(bytes); }
size_t MemoryLimit() { return g_limit.load(); }
size_t MemoryInUse() { return g_held.load(); }

bool Hold(size_t bytes) {
  if (bytes == 0) return true;
  if (!detail::Take(bytes, detail::Limit())) return false;
  t_heap.counted += bytes;
  return true;
}

void HoldAnyway(size_t bytes) {
  detail::TakeAnyway(bytes);
  t_heap.counted += bytes;
}
void Release(size_t bytes) { detail::Give(bytes); }
std::string HeldAgainstLimit() {
  return "the scene holds " + detail::Megabytes(MemoryInUse()) + " of its " + detail::Megabytes(MemoryLimit()) +
         " limit";
}

bool Fits(size_t bytes) { return g_held.load(std::memory_order_relaxed) + bytes <= detail::Limit(); }

}  // namespace luart

extern "C" {

void* luart_counted_allocate(size_t size, size_t alignment) {
  if (luart::detail::CountedRequestFails()) return nullptr;
  const size_t offset = alignment <= sizeof(luart::BlockHeader) ? sizeof(luart::BlockHeader) : alignment;
  if (size > SIZE_MAX - offset) return nullptr;
  const size_t taken = size + offset;
  const bool counted = luart::detail::CountBlock(taken);
  void* raw = nullptr;
  if (offset == sizeof(luart::BlockHeader))
    raw = std::malloc(taken);
  else if (posix_memalign(&raw, alignment, taken) != 0)
    raw = nullptr;
  if (raw == nullptr) {
    if (counted) luart::detail::Give(taken);
    return nullptr;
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
