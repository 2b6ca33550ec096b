// ceiling.cpp - the sum the memory ceiling bounds, the holdings outside the heap, and the counted
// heap's blocks: each has a 16-byte header in front that says how many bytes were taken for it
// (with the room for its alignment) and whether they count, so that it is given back whichever
// thread frees it. A block a refusing call would take past the ceiling is refused only when the
// code that asks is in a library that said it takes refusals (TakesRefusals).
#include "luart/ceiling.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <climits>
#include <atomic>
#include <cstdint>
#include <cstdlib>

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

// The libraries whose code takes a refused allocation (the base address each is loaded at).
std::array<std::atomic<const void*>, 8> g_refusable{};

bool TakesRefusalsAt(const void* caller) {
  Dl_info info;
  if (caller == nullptr || dladdr(caller, &info) == 0 || info.dli_fbase == nullptr) return false;
  for (const auto& base : g_refusable)
    if (base.load(std::memory_order_acquire) == info.dli_fbase) return true;
  return false;
}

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

HeapThread& ThisHeapThread() { return t_heap; }

void StepCollector(lua_State* L, size_t bytes) {
  const size_t kilobytes = std::min<size_t>(bytes >> 10, INT_MAX);
  // A finaliser the step runs may raise: the step is protected, and the error is dropped, as one
  // of the collector's own steps would leave it to the allocation that ran it.
  if (lua_cpcall(L, CollectorStep, reinterpret_cast<void*>(kilobytes)) != 0) lua_pop(L, 1);
}

BlockCount CountBlock(size_t bytes, const void* caller) {
  HeapThread& thread = t_heap;
  if (thread.calls == 0) return BlockCount::kNotCounted;
  if (thread.refusing != 0 && !Take(bytes, Limit())) {
    if (TakesRefusalsAt(caller)) return BlockCount::kRefused;
    TakeAnyway(bytes);  // counted, never refused: the engine's next request is
  } else if (thread.refusing == 0) {
    TakeAnyway(bytes);
  }
  thread.counted += bytes;
  return BlockCount::kCounted;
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
bool Fits(size_t bytes) { return g_held.load(std::memory_order_relaxed) + bytes <= detail::Limit(); }

void TakesRefusals(const void* code) {
  Dl_info info;
  if (dladdr(code, &info) == 0 || info.dli_fbase == nullptr) return;
  for (auto& base : g_refusable) {
    const void* empty = nullptr;
    if (base.load() == info.dli_fbase) return;
    if (base.compare_exchange_strong(empty, info.dli_fbase)) return;
  }
}

}  // namespace luart

extern "C" {

void* luart_counted_allocate(size_t size, size_t alignment, const void* caller, bool* refused) {
  using luart::detail::BlockCount;
  *refused = false;
  if (luart::detail::CountedRequestFails()) return nullptr;
  const size_t offset = alignment <= sizeof(luart::BlockHeader) ? sizeof(luart::BlockHeader) : alignment;
  if (size > SIZE_MAX - offset) return nullptr;
  const size_t taken = size + offset;
  const BlockCount count = luart::detail::CountBlock(taken, caller);
  if (count == BlockCount::kRefused) {
    *refused = true;
    return nullptr;
  }
  void* raw = nullptr;
  if (offset == sizeof(luart::BlockHeader))
    raw = std::malloc(taken);
  else if (posix_memalign(&raw, alignment, taken) != 0)
    raw = nullptr;
  if (raw == nullptr) {
    if (count == BlockCount::kCounted) luart::detail::Give(taken);
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(raw) + offset;
  auto* header = reinterpret_cast<luart::BlockHeader*>(block) - 1;
  header->taken = taken;
  header->offset = static_cast<uint32_t>(offset);
  header->counted = count == BlockCount::kCounted;
  return block;
}

void luart_counted_free(void* block) {
  if (block == nullptr) return;
  const auto* header = static_cast<const luart::BlockHeader*>(block) - 1;
  if (header->counted) luart::detail::Give(header->taken);
  std::free(static_cast<unsigned char*>(block) - header->offset);
}

}  // extern "C"
