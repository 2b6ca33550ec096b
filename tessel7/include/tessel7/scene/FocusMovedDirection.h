// FocusMovedDirection.h - the direction from which a focus request comes: none (a plain request),
// or the arrow key that moved the focus.
#pragma once

namespace tessel7 {

namespace FocusMovedDirection {
enum Value { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };
}  // namespace FocusMovedDirection

}  // namespace tessel7
