// Account.h - the one sum the memory ceiling bounds (ceiling.h), shared by the script states'
// allocator (limits.cpp), the counted heap behind operator new (ceiling.cpp) and the fast heap
// (fastheap.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace luart::detail {

// The ceiling: the memory limit (SetMemoryLimit).
size_t Limit();
// Takes `more` bytes; false, taking nothing, when the sum would pass `limit`.
bool Take(size_t more, size_t limit);
// Takes `more` bytes whatever the limit.
void TakeAnyway(size_t more);
void Give(size_t less);

// Megabytes with one decimal (none when it is 0), as the messages of refusals give them.
std::string Megabytes(size_t bytes);

// Whether a block of `bytes` that the calling thread allocates now counts: inside an engine call it
// does (its bytes are taken, whatever the ceiling); outside one it does not.
bool CountBlock(size_t bytes);

}  // namespace luart::detail
