// memory.cpp - large blocks mapped from the system, the huge-page sized ones aligned to a huge page
// and advised with madvise; blocks offered back are advised as free (MADV_FREE).
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::memory {

namespace {

size_t RoundUp(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

// The size a block of `size` bytes is mapped with.
size_t MappedSize(size_t size) {
  return size < kHugePage ? RoundUp(size, static_cast<size_t>(::sysconf(_SC_PAGESIZE))) : RoundUp(size, kHugePage);
}

void* Map(size_t size) {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

}  // namespace

// The leak checker of the address-sanitizer build scans the heap, not mappings of the process's own:
// there, blocks come from the heap, so that what an object in a block points to is seen as held.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBlocksFromTheHeap = true;
#else
constexpr bool kBlocksFromTheHeap = false;
#endif

void* AllocateBlock(size_t size) {
  if (size == 0) return nullptr;
  const size_t mapped = MappedSize(size);
  if (kBlocksFromTheHeap) {
    void* block = std::aligned_alloc(size < kHugePage ? 4096 : kHugePage, mapped);
    return block ? std::memset(block, 0, mapped) : nullptr;
  }
  if (size < kHugePage) return Map(mapped);
  // One huge page more than the block, the ends past a boundary on either side given back.
  auto* span = static_cast<char*>(Map(mapped + kHugePage));
  if (!span) return nullptr;
  char* block = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(span), kHugePage));
  if (block > span) ::munmap(span, static_cast<size_t>(block - span));
  const size_t after = static_cast<size_t>(span + mapped + kHugePage - (block + mapped));
  if (after > 0) ::munmap(block + mapped, after);
  ::madvise(block, mapped, MADV_HUGEPAGE);  // a refusal leaves ordinary pages
  return block;
}

void OfferBlock(void* block, size_t size) {
  if (!kBlocksFromTheHeap && block) ::madvise(block, MappedSize(size), MADV_FREE);
}

void FreeBlock(void* block, size_t size) {
  if (kBlocksFromTheHeap)
    std::free(block);
  else if (block)
    ::munmap(block, MappedSize(size));
}

}  // namespace platform::memory
