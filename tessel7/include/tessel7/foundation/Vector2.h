// Vector2.h - a position or offset of two 16.16 components.
// A plain value: scene files store its two raw words in order (x, y).
#pragma once

#include "tessel7/foundation/fixed.h"

struct Vector2 {
  ostrim::fixed x;
  ostrim::fixed y;

  bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Vector2& o) const { return !(*this == o); }
};
