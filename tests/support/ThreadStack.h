// ThreadStack.h - the stack the calling thread was given, as the system reports it.
#pragma once

#include <cstddef>

namespace t7test {

// The calling thread's stack size in bytes; 0 when the system does not say.
size_t CurrentThreadStackSize();

}  // namespace t7test
