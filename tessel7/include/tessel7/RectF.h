// RectF.h - a rectangle of four 16.16 values: x, y, width, height.
// A plain value: scene files store its four raw words in that order.
#pragma once

#include "tessel7/fixed.h"

struct RectF {
  ostrim::fixed x;
  ostrim::fixed y;
  ostrim::fixed width;
  ostrim::fixed height;

  bool operator==(const RectF& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const RectF& o) const { return !(*this == o); }
};
