// fastheap.cpp - malloc with exact accounting: a header in front of each block holds the size it
// was asked for and whether it counts against the memory ceiling, and an atomic total sums the
// sizes. A block the engine allocates inside an engine call counts (ceiling.h), as the counted
// heap's blocks do; the script states' blocks are counted by their allocator instead (limits.cpp),
// which calls the uncounted forms. Report callbacks are kept in a locked list.
#include "luart/fastheap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Account.h"
#include "FastHeap.h"

namespace {

using luart::detail::BlockCount;

struct alignas(16) Header {
  size_t size;       // what the block was asked for
  uint32_t counted;  // its size (and header) count against the ceiling
  uint32_t unused;
};
// The header keeps the block aligned for any type.
constexpr size_t kHeader = sizeof(Header);
static_assert(kHeader >= alignof(std::max_align_t), "blocks stay aligned for any type");

std::atomic<size_t> g_total{0};

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

void* Stamp(void* raw, size_t size, bool counted) {
  auto* header = static_cast<Header*>(raw);
  *header = Header{size, counted, 0};
  return header + 1;
}

// A block of `size` bytes, counted as `count` says (never refused here).
void* Allocate(size_t size, BlockCount count) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* raw = std::malloc(size + kHeader);
  if (!raw) {
    if (count == BlockCount::kCounted) luart::detail::Give(size + kHeader);
    return nullptr;
  }
  g_total.fetch_add(size, std::memory_order_relaxed);
  return Stamp(raw, size, count == BlockCount::kCounted);
}

// Resizes a block. A block that counts takes or gives the difference (its growth is refused only
// as a new block would be); one that did not count begins to when it is resized inside an engine
// call. `caller`: who asks, for a refusal; null counts nothing new (the states' allocator).
void* Resize(void* block, size_t size, const void* caller) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  Header* header = HeaderOf(block);
  const size_t old = header->size;
  const bool wasCounted = header->counted != 0;
  bool counted = wasCounted;
  size_t taken = 0;  // bytes taken for the resize, given back if it fails
  if (counted && size > old) {
    const BlockCount growth = luart::detail::CountBlock(size - old, caller);
    if (growth == BlockCount::kRefused) return nullptr;
    if (growth == BlockCount::kNotCounted) luart::detail::TakeAnyway(size - old);
    taken = size - old;
  } else if (!counted && caller) {
    const BlockCount count = luart::detail::CountBlock(size + kHeader, caller);
    if (count == BlockCount::kRefused) return nullptr;
    counted = count == BlockCount::kCounted;
    if (counted) taken = size + kHeader;
  }
  void* raw = std::realloc(header, size + kHeader);
  if (!raw) {
    luart::detail::Give(taken);
    return nullptr;
  }
  if (wasCounted && size < old) luart::detail::Give(old - size);
  g_total.fetch_add(size, std::memory_order_relaxed);
  g_total.fetch_sub(old, std::memory_order_relaxed);
  return Stamp(raw, size, counted);
}

struct Reports {
  std::mutex lock;
  std::vector<fastheap_report> callbacks;
};

Reports& TheReports() {
  static Reports reports;
  return reports;
}

}  // namespace

namespace luart::detail {

void* UncountedReallocate(void* block, size_t size) {
  return block ? Resize(block, size, nullptr) : Allocate(size, BlockCount::kNotCounted);
}

void UncountedFree(void* block) { fast_free(block); }

}  // namespace luart::detail

extern "C" {

__attribute__((noinline)) void* fast_malloc(size_t size) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  const BlockCount count = luart::detail::CountBlock(size + kHeader, __builtin_return_address(0));
  return count == BlockCount::kRefused ? nullptr : Allocate(size, count);
}

__attribute__((noinline)) void* fast_realloc(void* block, size_t size) {
  if (!block) {
    if (size > SIZE_MAX - kHeader) return nullptr;
    const BlockCount count = luart::detail::CountBlock(size + kHeader, __builtin_return_address(0));
    return count == BlockCount::kRefused ? nullptr : Allocate(size, count);
  }
  if (size == 0) {
    fast_free(block);
    return nullptr;
  }
  return Resize(block, size, __builtin_return_address(0));
}

void fast_free(void* block) {
  if (!block) return;
  Header* header = HeaderOf(block);
  g_total.fetch_sub(header->size, std::memory_order_relaxed);
  if (header->counted) luart::detail::Give(header->size + kHeader);
  std::free(header);
}

size_t get_pointer_size(void* block) { return block ? HeaderOf(block)->size : 0; }

size_t GetTotalMemoryAllocate(void) { return g_total.load(std::memory_order_relaxed); }

void register_fastheap(fastheap_report report) {
  if (!report) return;
  Reports& reports = TheReports();
  std::lock_guard<std::mutex> guard(reports.lock);
  if (std::find(reports.callbacks.begin(), reports.callbacks.end(), report) == reports.callbacks.end())
    reports.callbacks.push_back(report);
}

void unregister_fastheap(fastheap_report report) {
  Reports& reports = TheReports();
  std::lock_guard<std::mutex> guard(reports.lock);
  reports.callbacks.erase(std::remove(reports.callbacks.begin(), reports.callbacks.end(), report),
                          reports.callbacks.end());
}

void report_fastheap(void) {
  std::vector<fastheap_report> callbacks;
  {
    Reports& reports = TheReports();
    std::lock_guard<std::mutex> guard(reports.lock);
    callbacks = reports.callbacks;
  }
  // Called outside the lock, so a callback may allocate, register or unregister.
  for (fastheap_report report : callbacks) report();
}

}  // extern "C"
