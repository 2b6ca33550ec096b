// Vector4F.h - a homogeneous vector of four single-precision components; a plain value.
#pragma once

#include "tessel7/foundation/Export.h"

class TESSEL7_API Vector4F {
 public:
  Vector4F() = default;
  Vector4F(float x, float y, float z) : x(x), y(y), z(z), w(1.0f) {}  // w is 1.0
  Vector4F(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
};
