// faults.cpp - the calling thread's countdown to the counted heap's failure made on purpose.
#include "luart/faults.h"

// The countdown is kept in the thread's record of the ceiling (ceiling.h), which the counted heap
// reads at each request anyway.
#include "luart/ceiling.h"

namespace luart {

void FailCountedRequest(size_t nth) { detail::ThisHeapThread().requestsToFailure = nth; }

bool CountedFailurePending() { return detail::ThisHeapThread().requestsToFailure != 0; }

}  // namespace luart
