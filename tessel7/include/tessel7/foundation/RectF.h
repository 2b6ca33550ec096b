// RectF.h - a rectangle of four 16.16 values: x, y, width, height.
#pragma once

#include "tessel7/foundation/fixed.h"

// Keeps an origin and a size, not two corners, and stores negative sizes unchanged.
struct RectF {
  ostrim::fixed x;
  ostrim::fixed y;
  ostrim::fixed width;
  ostrim::fixed height;

  constexpr RectF() = default;
  constexpr RectF(ostrim::fixed x_, ostrim::fixed y_, ostrim::fixed width_, ostrim::fixed height_)
      : x(x_), y(y_), width(width_), height(height_) {}
  // Compares member by member without normalizing: (10, 0, -10, 5) differs from (0, 0, 10, 5).
  constexpr bool operator==(const RectF& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  constexpr bool operator!=(const RectF& o) const { return !(*this == o); }
};
