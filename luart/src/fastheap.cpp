// fastheap.cpp - malloc with exact accounting: a header in front of each block holds the size it
// was asked for, and an atomic total sums them. Report callbacks are kept in a locked list.
#include "luart/fastheap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The header keeps the block aligned for any type.
constexpr size_t kHeader = alignof(std::max_align_t);
static_assert(kHeader >= sizeof(size_t), "the header must hold a size");

std::atomic<size_t> g_total{0};

unsigned char* RawOf(void* block) { return static_cast<unsigned char*>(block) - kHeader; }

size_t SizeOf(void* block) {
  size_t size;
  std::memcpy(&size, RawOf(block), sizeof size);
  return size;
}

void* Stamp(void* raw, size_t size) {
  std::memcpy(raw, &size, sizeof size);
  return static_cast<unsigned char*>(raw) + kHeader;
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

extern "C" {

void* fast_malloc(size_t size) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* raw = std::malloc(size + kHeader);
  if (!raw) return nullptr;
  g_total.fetch_add(size, std::memory_order_relaxed);
  return Stamp(raw, size);
}

void* fast_realloc(void* block, size_t size) {
  if (!block) return fast_malloc(size);
  if (size == 0) {
    fast_free(block);
    return nullptr;
  }
  if (size > SIZE_MAX - kHeader) return nullptr;
  const size_t old = SizeOf(block);
  void* raw = std::realloc(RawOf(block), size + kHeader);
  if (!raw) return nullptr;
  g_total.fetch_add(size, std::memory_order_relaxed);
  g_total.fetch_sub(old, std::memory_order_relaxed);
  return Stamp(raw, size);
}

void fast_free(void* block) {
  if (!block) return;
  g_total.fetch_sub(SizeOf(block), std::memory_order_relaxed);
  std::free(RawOf(block));
}

size_t get_pointer_size(void* block) { return block ? SizeOf(block) : 0; }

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
