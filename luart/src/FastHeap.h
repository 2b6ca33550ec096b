// FastHeap.h - the fast heap's uncounted forms, for the script states' allocator, which counts
// their blocks against the ceiling itself (limits.cpp).
#pragma once

#include <cstddef>

namespace luart::detail {

// fast_realloc for a block that never counts: a null block allocates; on failure null, the block
// left as it was. Size 0 is not asked for (the allocator frees instead).
void* UncountedReallocate(void* block, size_t size);
void UncountedFree(void* block);

}  // namespace luart::detail
