// Matrix4F.h - a 4x4 matrix of single-precision elements, laid out as Matrix4.
#pragma once

#include "tessel7/foundation/Export.h"

class TESSEL7_API Matrix4F {
 public:
  Matrix4F() = default;

  static const Matrix4F m_Identity;

  float m[16] = {};
};
