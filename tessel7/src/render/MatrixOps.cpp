// MatrixOps.cpp - point mapping, inversion and the GL layout of 16.16 matrices.
#include "tessel7/render/MatrixOps.h"

#include <algorithm>

namespace tessel7 {

using ostrim::fixed;

// Maps points, inverts and exports 4 x 4 matrices held row by row, element (row, column) at m[4 *
// row + column]. TransformPoint takes its translation from elements 3, 7 and 11 and neither reads
// the bottom row nor divides by w.
Vector3 TransformPoint(const Matrix4& m, const Vector3& p) {
  const fixed* e = m.m;
  return Vector3(e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3], e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
                 e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]);
}

// Gauss-Jordan elimination: the steps that turn a into the identity are repeated on b, which ends
// as the inverse. When a column has no non-zero entry from the diagonal down, the result is false
// and inverse keeps its old value.
bool Invert(const Matrix4& m, Matrix4& inverse) {
  Matrix4 a = m;
  Matrix4 b = Matrix4::m_Identity;
  auto at = [](Matrix4& x, int row, int column) -> fixed& { return x.m[4 * row + column]; };
  for (int column = 0; column < 4; ++column) {
    if (at(a, column, column) == fixed()) {
      int row = column + 1;
      while (row < 4 && at(a, row, column) == fixed()) ++row;
      if (row == 4) return false;
      for (int k = 0; k < 4; ++k) {
        std::swap(at(a, column, k), at(a, row, k));
        std::swap(at(b, column, k), at(b, row, k));
      }
    }
    const fixed pivot = at(a, column, column);
    for (int k = 0; k < 4; ++k) {
      at(a, column, k) = at(a, column, k) / pivot;
      at(b, column, k) = at(b, column, k) / pivot;
    }
    for (int row = 0; row < 4; ++row) {
      if (row == column) continue;
      // A copy, because the pass at k == column overwrites this entry.
      const fixed factor = at(a, row, column);
      if (factor == fixed()) continue;
      for (int k = 0; k < 4; ++k) {
        at(a, row, k) -= at(a, column, k) * factor;
        at(b, row, k) -= at(b, column, k) * factor;
      }
    }
  }
  inverse = b;
  return true;
}

// Transposes into GL's column order: the x translation m[3] lands in out[12].
void ToGLMatrix(const Matrix4& m, int32_t out[16]) {
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) out[4 * column + row] = m.m[4 * row + column].raw();
}

}  // namespace tessel7
