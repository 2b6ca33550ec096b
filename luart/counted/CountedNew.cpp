// CountedNew.cpp - the counted operator new and delete (luart/ceiling.h): every form of the global
// allocation functions, over the counted heap of the script runtime. Linked into each program that
// hosts the engine (not into a library: a process has one operator new, and a block must be freed
// by the heap that made it), so that the program's own requests, its libraries' and the plug-ins'
// it loads all go through it. Exported, whatever the build's default visibility, for the plug-ins.
// A request is made inline (ceiling.h: malloc, the block's header and the thread's tally), calling
// into the script runtime only when the thread's batch spills.
#include <new>

#include "luart/ceiling.h"

namespace {

#define COUNTED_NEW __attribute__((visibility("default")))

// A block from the counted heap, never refused for the memory ceiling; when the process has none,
// the new-handler is called as for the standard operator new, and std::bad_alloc thrown (null for
// the nothrow forms) once there is none.
[[gnu::always_inline]] inline void* Allocate(size_t size, size_t alignment, bool nothrow) {
  for (;;) {
    if (void* block = luart::detail::CountedAllocate(size, alignment)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    try {
      handler();
    } catch (const std::bad_alloc&) {
      if (nothrow) return nullptr;
      throw;
    }
  }
}

constexpr size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
size_t Aligned(std::align_val_t alignment) {
  return static_cast<size_t>(alignment) < kPlain ? kPlain : static_cast<size_t>(alignment);
}

}  // namespace

COUNTED_NEW void* operator new(size_t size) { return Allocate(size, kPlain, false); }
COUNTED_NEW void* operator new[](size_t size) { return Allocate(size, kPlain, false); }
COUNTED_NEW void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain, true);
}
COUNTED_NEW void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain, true);
}
COUNTED_NEW void* operator new(size_t size, std::align_val_t alignment) {
  return Allocate(size, Aligned(alignment), false);
}
COUNTED_NEW void* operator new[](size_t size, std::align_val_t alignment) {
  return Allocate(size, Aligned(alignment), false);
}
COUNTED_NEW void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, Aligned(alignment), true);
}
COUNTED_NEW void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, Aligned(alignment), true);
}

COUNTED_NEW void operator delete(void* block) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete[](void* block) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete(void* block, size_t) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete[](void* block, size_t) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete(void* block, const std::nothrow_t&) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete[](void* block, const std::nothrow_t&) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete(void* block, std::align_val_t) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete[](void* block, std::align_val_t) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete(void* block, size_t, std::align_val_t) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete[](void* block, size_t, std::align_val_t) noexcept { luart::detail::CountedFree(block); }
COUNTED_NEW void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  luart::detail::CountedFree(block);
}
COUNTED_NEW void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  luart::detail::CountedFree(block);
}
