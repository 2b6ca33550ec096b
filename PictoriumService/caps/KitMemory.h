// KitMemory.h - where the imaging kit's own memory comes from: its buffers and the pictures a
// render decodes into. The kit allocates through a hook that its user may set once at start (the
// album counts the kit's memory with its own); until then, and after a reset, malloc and free. An
// allocation that fails (the hook gives null) fails the kit operation with CERR_MEMORY.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace caps {

using KitAllocate = void* (*)(size_t size);
using KitRelease = void (*)(void* block);
// Sets the hook (null for either restores malloc and free). Blocks go back through the hook set at
// the time, so it is set while the kit holds no memory: at start, or in a test.
void SetKitMemory(KitAllocate allocate, KitRelease release);

void* KitMalloc(size_t size);
void KitFree(void* block);

// A standard allocator over the hook, for the kit's vectors; it throws std::bad_alloc when the hook
// gives null.
template <class T>
struct KitAllocator {
  using value_type = T;
  KitAllocator() = default;
  template <class U>
  KitAllocator(const KitAllocator<U>&) {}
  T* allocate(size_t count) {
    if (count > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = KitMalloc(count * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { KitFree(block); }
  template <class U>
  bool operator==(const KitAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const KitAllocator<U>&) const { return false; }
};

template <class T>
using KitVector = std::vector<T, KitAllocator<T>>;

}  // namespace caps
