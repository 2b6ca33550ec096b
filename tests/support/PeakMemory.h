// PeakMemory.h - how much resident memory a piece of work takes at its peak, for tests that hold
// the system to a memory goal (only where t7test::kMeasuresMemory says the build can tell).
#pragma once

#include <functional>

namespace t7test {

// The most the resident memory of a child process, forked to run `body`, grew while it ran, in KiB
// (memory the parent freed and kept is given back before, so that taking it again counts); -1 when
// it could not be measured. What `body` changes stays in the child.
long PeakGrowthKib(const std::function<void()>& body);

// The same measured in this process, for work whose threads a forked child would not have (a GL
// context's); what `body` changes stays.
long PeakGrowthHereKib(const std::function<void()>& body);

}  // namespace t7test
