// TickingClock.h - a virtual clock that moves on by a tenth of a second whenever it is read, so a
// time limit is reached after a known number of looks at the clock, however fast the machine is.
#pragma once

#include "support/ScopedVirtualClock.h"

namespace t7test {

class TickingClock : public ScopedVirtualClock {
 public:
  int64_t MonotonicNanoseconds() override {
    AdvanceNanoseconds(100 * 1000000);
    return VirtualClock::MonotonicNanoseconds();
  }
  // The time now, without moving it.
  int64_t Now() { return VirtualClock::MonotonicNanoseconds(); }
};

}  // namespace t7test
