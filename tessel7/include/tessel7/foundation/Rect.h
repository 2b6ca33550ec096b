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

  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

}  // namespace tessel7
