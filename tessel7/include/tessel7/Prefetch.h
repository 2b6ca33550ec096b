// Prefetch.h - hints that ask the processor to start loading memory the code is about to read.
// A loop over many scene objects spends most of its time waiting for each object's memory, which
// lies in a dozen cache lines spread over a few kilobytes; asking for the next objects' lines
// while the current one is worked on lets those waits overlap. A hint reads nothing and changes
// nothing: an address that is never read costs only the hint.
#pragma once

#include <cstddef>

namespace tessel7 {

template <class... T>
inline void Prefetch(const T*... addresses) {
  (__builtin_prefetch(addresses), ...);
}

// How many elements ahead a loop asks for: far enough for the lines to arrive before the element's
// turn, near enough that they are still in the cache then.
inline constexpr size_t kPrefetchDistance = 2;

}  // namespace tessel7
