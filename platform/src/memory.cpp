// memory.cpp - large blocks from the heap, the huge-page sized ones aligned and advised with madvise.
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform::memory {

void* AllocateBlock(size_t size) {
  if (size < kHugePage) return std::malloc(size);
  const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block) ::madvise(block, rounded, MADV_HUGEPAGE);  // a refusal leaves ordinary pages
  return block;
}

void FreeBlock(void* block) { std::free(block); }

}  // namespace platform::memory
