// MouseButtonEvent.h - what a pointer button did, as the movie hands it to nodes. Nodes answer
// Down and Up and ignore any other value.
#pragma once

namespace tessel7 {

namespace MouseButtonEvent {
enum Value { Down = 1, Up = 2, DoubleClick = 3 };
}  // namespace MouseButtonEvent

}  // namespace tessel7
