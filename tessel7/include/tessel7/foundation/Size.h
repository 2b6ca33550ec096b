// Size.h - a width and a height in 16.16.
// A plain value: scene files store its two raw words in order (width, height).
#pragma once

#include "tessel7/foundation/fixed.h"

struct Size {
  ostrim::fixed width;
  ostrim::fixed height;

  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};
