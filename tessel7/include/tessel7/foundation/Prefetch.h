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

// Asks for every line from `first` to `last`, both included: a block of members read together.
inline void PrefetchRange(const void* first, const void* last) {
  constexpr size_t kLine = 64;
  const char* const end = static_cast<const char*>(last);
  for (const char* at = static_cast<const char*>(first); at < end; at += kLine) __builtin_prefetch(at);
  __builtin_prefetch(end);
}

// How many elements ahead a loop asks for: far enough for the lines to arrive before the element's
// turn, near enough that they are still in the cache then.
inline constexpr size_t kPrefetchDistance = 4;

// One step of a loop over `objects` (pointers, some of which may be null) at `i`: asks for the
// first line of the object twice the distance ahead, which holds what finds its class's functions,
// and has `prefetch` ask for the lines the loop reads of the object at the distance. Without the
// first, the call to the object's own prefetch waits for that line itself.
template <class Objects, class Step>
inline void PrefetchAhead(const Objects& objects, size_t i, Step prefetch) {
  if (i + 2 * kPrefetchDistance < objects.size()) Prefetch(objects[i + 2 * kPrefetchDistance]);
  if (i + kPrefetchDistance < objects.size() && objects[i + kPrefetchDistance] != nullptr)
    prefetch(*objects[i + kPrefetchDistance]);
}

}  // namespace tessel7
