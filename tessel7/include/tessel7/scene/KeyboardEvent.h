// KeyboardEvent.h - whether a key went down or came up, as the host reports keys to the movie.
#pragma once

namespace tessel7 {

namespace KeyboardEvent {
enum Value { Down = 1, Up = 2 };
}  // namespace KeyboardEvent

}  // namespace tessel7
