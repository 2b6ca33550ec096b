// MatrixOps.h - what the cameras do with 16.16 matrices besides multiplying them: map a point,
// invert, and lay a matrix out for GL.
// Matrices are row-major and act on column vectors (Matrix4.h); all arithmetic is the engine's
// 16.16 multiplication and division.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Matrix4.h"
#include "tessel7/foundation/Vector3.h"

namespace tessel7 {

// The point transformed with w = 1 and no division: x' = m00 x + m01 y + m02 z + m03, and so on.
TESSEL7_API Vector3 TransformPoint(const Matrix4& m, const Vector3& point);
// Gauss-Jordan elimination beside an identity, column by column; a zero pivot is swapped with the
// first row below that has a non-zero entry in its column. A singular matrix (a column with no
// such row) is refused: false, and `inverse` is left alone.
TESSEL7_API bool Invert(const Matrix4& m, Matrix4& inverse);
// The matrix transposed, column after column, as glLoadMatrixx takes it (raw 16.16 words).
TESSEL7_API void ToGLMatrix(const Matrix4& m, int32_t out[16]);

}  // namespace tessel7
