// MouseEvent.h - the pointer messages the host forwards to Movie::ProcessMouseEvent, numbered as
// the phone's window messages: a move, the left button going down, and coming up.
#pragma once

#include <cstdint>

namespace tessel7 {

namespace MouseEvent {
enum Value : uint32_t { Move = 512, ButtonDown = 513, ButtonUp = 514 };
}  // namespace MouseEvent

}  // namespace tessel7
