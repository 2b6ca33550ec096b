// Sanitizers.h - what a test can measure in the build it runs in: under AddressSanitizer or
// ThreadSanitizer the process keeps memory of its own (shadow memory, what is freed held back), so
// resident-memory figures say nothing about the code under test. Under ThreadSanitizer a child forked
// from a process that has threads may start none of its own.
#pragma once

namespace t7test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool kForkedChildMayStartThreads = false;
#else
constexpr bool kForkedChildMayStartThreads = true;
#endif

}  // namespace t7test
