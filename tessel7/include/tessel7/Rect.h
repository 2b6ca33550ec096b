// Rect.h - an integer rectangle: origin and size in pixels.
// The drawing surface of a render context and the rectangles carried with it use this form.
#pragma once

#include <cstdint>

namespace tessel7 {

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace tessel7
