// fastheap.h - the fast heap: the allocator behind every script state, and the object memory of the
// libraries that ask for it.
// It is malloc with exact accounting: each block remembers the size it was asked for, and the heap
// keeps the sum of the sizes of the blocks alive. Every function is thread-safe. Modules may
// register report callbacks, which the heap calls when a report is asked for (report_fastheap).
#pragma once

#include <cstddef>

#include "luart/export.h"

extern "C" {

// A block of `size` bytes (size 0 gives a unique block), aligned for any type, or null.
LUART_API void* fast_malloc(size_t size);
// Resizes a block, keeping its content up to the smaller size. A null block allocates; size 0
// frees the block and returns null. On failure returns null and leaves the block as it was.
LUART_API void* fast_realloc(void* block, size_t size);
// Frees a block; null is ignored.
LUART_API void fast_free(void* block);
// The size the block was asked for (0 for null).
LUART_API size_t get_pointer_size(void* block);
// The bytes held in fast-heap blocks now.
LUART_API size_t GetTotalMemoryAllocate(void);

// Report callbacks: each module registers one that writes its own usage. Registering a callback
// twice keeps one entry; a module unregisters its callback before it is unloaded.
typedef void (*fastheap_report)(void);
LUART_API void register_fastheap(fastheap_report report);
LUART_API void unregister_fastheap(fastheap_report report);
// Calls every registered callback, in the order of registration.
LUART_API void report_fastheap(void);

}  // extern "C"
