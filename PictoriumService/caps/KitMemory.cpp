// KitMemory.cpp - the kit's allocation hook.
#include "caps/KitMemory.h"

#include <atomic>
#include <cstdlib>

namespace caps {
namespace {

// Routes the kit's allocations through two atomic function pointers.
std::atomic<KitAllocate> g_allocate{&std::malloc};
std::atomic<KitRelease> g_release{&std::free};

}  // namespace

void SetKitMemory(KitAllocate allocate, KitRelease release) {
  const bool set = allocate && release;
  g_allocate = set ? allocate : &std::malloc;
  g_release = set ? release : &std::free;
}

// A size of 0 asks for 1 byte, since malloc(0) may give null, which callers take as failure.
void* KitMalloc(size_t size) { return g_allocate.load()(size ? size : 1); }

void KitFree(void* block) {
  if (block) g_release.load()(block);
}

}  // namespace caps
