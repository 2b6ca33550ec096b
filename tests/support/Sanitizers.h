// Sanitizers.h - what a test can measure in the build it runs in: under AddressSanitizer or
// ThreadSanitizer the process keeps memory of its own (shadow memory, what is freed held back), so
// resident-memory figures say nothing about the code under test.
#pragma once

namespace t7test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

}  // namespace t7test
