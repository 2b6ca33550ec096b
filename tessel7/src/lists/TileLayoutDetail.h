// TileLayoutDetail.h - what the sources of the grid layout share: the geometry its scroll range
// and pass are worked out from, and the truncation of a float to an int.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "tessel7/lists/TileLayout.h"

namespace tessel7 {

struct TileLayout::ScrollGeometry {
  Vector3F viewport{0, 0, 0};
  Vector3F cell{0, 0, 0};
  unsigned count = 0;
  unsigned rows = 0;
  unsigned columns = 0;
};

namespace tilelayout_detail {

inline int Truncate(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp<double>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace tilelayout_detail

}  // namespace tessel7
