// CountedAlloc.cpp - counted allocation over the fast heap.
#include "CountedAlloc.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "PhotoLog.h"
#include "luart/fastheap.h"
#include "platform/debug.h"
#include "platform/text.h"

// Takes blocks from the fast heap and keeps a running total of their sizes. The total uses the
// size the heap reports for a block, not the size asked for, so freeing or resizing subtracts what
// was added. The guarded members all go through one helper, which turns an exception into a log
// record and null.
std::atomic<int32_t> g_UsedSize{0};

namespace {

std::mutex g_failureLock;
CountedAllocFailure g_failure;
std::atomic<bool> g_failureSet{false};

bool FailureAsked(size_t size) {
  if (!g_failureSet.load(std::memory_order_acquire)) return false;
  // The installed function runs with this lock held, so it must not allocate through CountedAlloc
  // or replace itself. It is tested again because it may have been removed since the flag was
  // read.
  std::lock_guard<std::mutex> guard(g_failureLock);
  return g_failure && g_failure(size);
}

}  // namespace

void* CountedAlloc(size_t size) {
  if (FailureAsked(size)) return nullptr;
  void* block = fast_malloc(size);
  if (block) g_UsedSize.fetch_add(static_cast<int32_t>(get_pointer_size(block)));
  return block;
}

void CountedFree(void* block) {
  if (!block) return;
  g_UsedSize.fetch_sub(static_cast<int32_t>(get_pointer_size(block)));
  fast_free(block);
}

void* CountedRealloc(void* block, size_t size) {
  size_t oldSize = get_pointer_size(block);
  if (size && FailureAsked(size)) return nullptr;
  void* resized = fast_realloc(block, size);
  // Null for a nonzero size is a failure and leaves the count alone; for size 0 the old size is
  // still subtracted.
  if (!resized && size) return nullptr;
  g_UsedSize.fetch_sub(static_cast<int32_t>(oldSize));
  if (resized) g_UsedSize.fetch_add(static_cast<int32_t>(get_pointer_size(resized)));
  return resized;
}

void ReportUsedSize() {
  platform::DebugOutput(u"\tName: PictoriumService , Used size:" +
                        platform::Utf8ToUtf16(std::to_string(g_UsedSize.load())) + u"\n");
}

namespace {

// `allocated` bytes under the guard; the record names the `asked` size.
void* Guarded(size_t asked, size_t allocated, const char16_t* source, int line) {
  try {
    return CountedAlloc(allocated);
  } catch (...) {
    PhotoLog(u"elog %d %s %d", static_cast<int>(asked), source, line);
    return nullptr;
  }
}

}  // namespace

void* CountedAllocGuarded(size_t size, const char16_t* source, int line) { return Guarded(size, size, source, line); }

void* CountedAllocDecodeBuffer(size_t size) { return CountedAllocGuarded(size, u".\\BufferSource", 24); }

void* CountedAllocMediaList(size_t size) { return CountedAllocGuarded(size, u".\\QuenroAlbumModule", 35); }

void* CountedAllocKit(size_t size) {
  // Size 10 gives word 8 and 12 bytes, with bytes 8 to 11 cleared; size 8 also needs 12.
  const size_t word = size & ~size_t{3};
  auto* block = static_cast<uint8_t*>(Guarded(size, std::max(size, word + 4), u".\\caps\\Session", 795));
  if (block) std::memset(block + word, 0, 4);
  return block;
}

void SetCountedAllocFailure(CountedAllocFailure failure) {
  std::lock_guard<std::mutex> guard(g_failureLock);
  g_failure = std::move(failure);
  g_failureSet.store(static_cast<bool>(g_failure), std::memory_order_release);
}
