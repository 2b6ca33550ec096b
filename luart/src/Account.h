// Account.h - the one sum the memory ceiling bounds (ceiling.h), shared by the script states'
// allocator (limits.cpp), the counted heap behind operator new (ceiling.cpp) and the fast heap
// (fastheap.cpp).
#pragma once

#include <cstddef>

namespace luart::detail {

// The ceiling: the memory limit (SetMemoryLimit).
size_t Limit();
// Takes `more` bytes; false, taking nothing, when the sum would pass `limit`.
bool Take(size_t more, size_t limit);
// Takes `more` bytes whatever the limit.
void TakeAnyway(size_t more);
void Give(size_t less);

// How a block of `bytes` that the calling thread allocates now, asked for by the code at `caller`,
// counts: not at all outside engine calls; inside one, counted (its bytes taken), or refused (past
// the ceiling, in a refusing call, by code that takes refusals).
enum class BlockCount { kNotCounted, kCounted, kRefused };
BlockCount CountBlock(size_t bytes, const void* caller);

}  // namespace luart::detail
