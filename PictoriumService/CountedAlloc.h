// CountedAlloc.h - the service's counted allocation.
// Every allocation of the service comes from the script runtime's fast heap and is counted in
// g_UsedSize, the bytes the service holds there now. Some members run under a guard: an exception
// inside the allocation is logged as an "elog" record of the caller's place and gives null. Tests
// can make chosen allocations fail.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

extern std::atomic<int32_t> g_UsedSize;

// A fast-heap block of `size` bytes, or null.
void* CountedAlloc(size_t size);
// Gives a block back (null is ignored).
void CountedFree(void* block);
// Resizes a block as fast_realloc does, keeping the count.
void* CountedRealloc(void* block, size_t size);
// Writes the service's fast-heap usage to the debug output; registered with the fast heap.
void ReportUsedSize();
// CountedAlloc under the guard: an exception inside logs "elog <size> <source> <line>" and gives null.
void* CountedAllocGuarded(size_t size, const char16_t* source, int line);
// The decode buffers' member: CountedAlloc under the guard, logged at ".\BufferSource" 24.
void* CountedAllocDecodeBuffer(size_t size);
// The media list's member: CountedAlloc under the guard, logged at ".\QuenroAlbumModule" 35.
void* CountedAllocMediaList(size_t size);
// The imaging kit's member (its allocation hook): CountedAlloc under the guard, logged at
// ".\caps\Session" 795. The block reaches past the size rounded down to four by a 32-bit word,
// which is cleared: room is made for it where the size alone would leave it outside the block.
void* CountedAllocKit(size_t size);

// Asked with the size before every counted allocation while installed: true fails that allocation
// as an empty heap would; an exception it throws stands for one raised inside the allocation. An
// empty function removes it.
using CountedAllocFailure = std::function<bool(size_t size)>;
void SetCountedAllocFailure(CountedAllocFailure failure);
