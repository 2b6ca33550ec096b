// MouseButton.h - which pointer button an input concerns. The touch screen has one button, Left;
// moves carry None.
#pragma once

namespace tessel7 {

namespace MouseButton {
enum Value { None = 0, Left = 1, Middle = 2, Right = 4 };
}  // namespace MouseButton

}  // namespace tessel7
