// ScopedVirtualClock.h - installs a virtual clock for the life of a test.
#pragma once

#include "platform/clock.h"

namespace t7test {

class ScopedVirtualClock : public platform::VirtualClock {
 public:
  explicit ScopedVirtualClock(uint32_t startTick = 0) : VirtualClock(startTick) { platform::SetClock(this); }
  ~ScopedVirtualClock() override { platform::SetClock(nullptr); }
};

}  // namespace t7test
