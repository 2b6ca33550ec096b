// Rect.h - a rectangle of four whole numbers: x, y, width, height.
// A plain value: scene files store its four 32-bit words in that order.
#pragma once

#include <cstdint>

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};
