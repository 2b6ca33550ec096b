// MessagePump.h - pumping the calling thread's message queue by hand in tests.
// PumpPending dispatches everything that is ready now, without waiting; AdvanceWhilePumping moves a
// virtual clock forward in steps and pumps after each, so timers fire as a running loop would fire
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace t7test {

// Peeks and dispatches every message ready on the calling thread; returns how many were
// dispatched. A quit request is left in the queue.
size_t PumpPending();

// Advances `clock` by `totalMs` in steps of `stepMs`, pumping after each step; returns how many
// messages were dispatched.
size_t AdvanceWhilePumping(platform::VirtualClock& clock, uint32_t totalMs, uint32_t stepMs = 1);

}  // namespace t7test
