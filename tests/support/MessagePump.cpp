// MessagePump.cpp - pumping the calling thread's message queue by hand in tests.
#include "support/MessagePump.h"

#include <algorithm>

#include "platform/window.h"

namespace t7test {

size_t PumpPending() {
  namespace window = platform::window;
  size_t dispatched = 0;
  window::Message message;
  while (window::Peek(&message)) {
    if (message.message == window::msg::kQuit) {
      window::PostQuit(static_cast<int>(message.wParam));  // leave it for the loop that ends on it
      break;
    }
    window::Dispatch(message);
    ++dispatched;
  }
  return dispatched;
}

size_t AdvanceWhilePumping(platform::VirtualClock& clock, uint32_t totalMs, uint32_t stepMs) {
  stepMs = std::max<uint32_t>(stepMs, 1);
  size_t dispatched = PumpPending();
  for (uint32_t done = 0; done < totalMs;) {
    const uint32_t step = std::min(stepMs, totalMs - done);
    clock.Advance(step);
    done += step;
    dispatched += PumpPending();
  }
  return dispatched;
}

}  // namespace t7test
