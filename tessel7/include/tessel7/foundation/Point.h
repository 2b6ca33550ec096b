// Point.h - a point on the screen in whole pixels: x to the right, y downward from the top-left
// corner of the window.
#pragma once

#include <cstdint>

namespace tessel7 {

struct Point {
  int32_t x = 0;
  int32_t y = 0;

  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
};

}  // namespace tessel7
