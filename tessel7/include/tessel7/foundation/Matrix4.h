// Matrix4.h - a 4x4 matrix of 16.16 elements.
// Row-major, acting on column vectors: element 4 * row + column, the translation in elements 3, 7
// and 11. The node transforms multiply them; the cameras hand them to GL.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"

class TESSEL7_API Matrix4 {
 public:
  Matrix4() = default;

  static const Matrix4 m_Identity;

  ostrim::fixed m[16];
};
