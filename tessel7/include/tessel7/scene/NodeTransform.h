// NodeTransform.h - the matrix arithmetic of node transforms.
// Matrices are row-major and act on column vectors (Matrix4.h). Multiplying M in place by N gives
// N x M (N on the left), with two short cuts: an identity N leaves M as it is, and an identity M
// becomes N (both tested bit for bit). The fixed-point products are the engine's 16.16
// multiplication (the larger factor halved first) with wrapping 32-bit sums; the float product
// rounds after every operation. Cameras and nodes build their transforms from these.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Matrix4.h"
#include "tessel7/foundation/Matrix4F.h"
#include "tessel7/foundation/Vector3.h"

namespace tessel7 {

// m := n x m; returns the new m.
TESSEL7_API Matrix4 MultiplyInPlace(Matrix4& m, const Matrix4& n);
TESSEL7_API Matrix4F MultiplyInPlace(Matrix4F& m, const Matrix4F& n);
// Rz x Ry x Rx from angles in degrees (16.16); the identity when all three are 0.
TESSEL7_API Matrix4 RotationMatrix(const Vector3& degrees);
TESSEL7_API Matrix4 TranslationMatrix(const Vector3& offset);
TESSEL7_API Matrix4 ScaleMatrix(const Vector3& factors);
// The 16.16 matrix as floats (each element times 2^-16).
TESSEL7_API Matrix4F ToFloat(const Matrix4& m);

}  // namespace tessel7
