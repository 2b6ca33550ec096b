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

// A block of `size` bytes, counted or not (its bytes taken already when it is).
void* Allocate(size_t size, bool counted) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* raw = std::malloc(size + kHeader);
  if (!raw) {
    if (counted) luart::detail::Give(size + kHeader);
    return nullptr;
  }
  g_total.fetch_add(size, std::memory_order_relaxed);
  return Stamp(raw, size, counted);
}

// A new block of `size` bytes, counted inside an engine call.
void* AllocateCounted(size_t size) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  return Allocate(size, luart::detail::CountBlock(size + kHeader));
}

// Resizes a block. A block that counts takes or gives the difference; with `counting`, one that
// did not count begins to when it is resized inside an engine call (the states' allocator counts
// its blocks itself, and asks without).
void* Resize(void* block, size_t size, bool counting) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  Header* header = HeaderOf(block);
  const size_t old = header->size;
  const bool wasCounted = header->counted != 0;
  bool counted = wasCounted;
  size_t taken = 0;  // bytes taken for the resize, given back if it fails
  if (counted && size > old) {
    if (!luart::detail::CountBlock(size - old)) luart::detail::TakeAnyway(size - old);
    taken = size - old;
  } else if (!counted && counting) {
    counted = luart::detail::CountBlock(size + kHeader);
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
  return block ? Resize(block, size, false) : Allocate(size, false);
}

void UncountedFree(void* block) { fast_free(block); }

}  // namespace luart::detail

extern "C" {

void* fast_malloc(size_t size) { return AllocateCounted(size); }

void* fast_realloc(void* block, size_t size) {
  if (!block) return AllocateCounted(size);
  if (size == 0) {
    fast_free(block);
    return nullptr;
  }
  return Resize(block, size, true);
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
