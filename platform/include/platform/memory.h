// memory.h - large blocks of memory for many small objects (a scene's arena). A block of 2 MB or
// more starts on a 2 MB boundary and is marked for the system's huge pages, so that filling it
// faults in 2 MB at a time rather than 4 KB: where fresh pages are dear (the first load of a
// process), that is most of the cost of touching new memory. Blocks are mapped from the system, not
// taken from the heap, so the heap's figures leave them out (except in the address-sanitizer build,
// whose leak check must see into them).
// Whether huge pages back a block is the system's choice (Linux: transparent huge pages in
// "madvise" or "always" mode); nothing changes but the cost when they do not.
#pragma once

#include <cstddef>

#include "platform/export.h"

namespace platform::memory {

// From this size on, a block is laid out for huge pages.
constexpr size_t kHugePage = size_t{2} << 20;

// A block of `size` bytes aligned to a page (to kHugePage from kHugePage bytes on), its content
// zero; null when it can't be had. Freed with FreeBlock, given the same size.
PLATFORM_API void* AllocateBlock(size_t size);
PLATFORM_API void FreeBlock(void* block, size_t size);
// Lets the system take back the pages of a block that is kept for later use but not in use now,
// when it runs short of memory: until it does, writing the block again costs no fresh pages. Its
// content is then unspecified (what was there, or zero) until written again.
PLATFORM_API void OfferBlock(void* block, size_t size);

}  // namespace platform::memory
