// NodeTransform.cpp - products, rotations, translations and scales of node transforms.
#include "tessel7/scene/NodeTransform.h"

#include <cstring>

namespace tessel7 {

using ostrim::fixed;

namespace {

// Pi / 180 in 16.16.
constexpr fixed kRadiansPerDegree = fixed::FromRaw(1144);

// Compares raw bytes, so only an exact identity counts; a float matrix holding -0.0 where the
// identity has 0.0 takes the full multiplication instead, with the same outcome.
template <class M>
bool IsIdentity(const M& m) {
  return std::memcmp(m.m, M::m_Identity.m, sizeof(m.m)) == 0;
}

}  // namespace

// Leaves n * m in m and returns a copy. With translations in the last column, a point goes through
// m first and n second: moving by 5 in x and then scaling by 2 gives m[3] = 10.
Matrix4 MultiplyInPlace(Matrix4& m, const Matrix4& n) {
  if (IsIdentity(n)) return m;
  if (IsIdentity(m)) {
    m = n;
    return m;
  }
  // A separate matrix is needed because every row of the product still reads all the rows of the
  // old m.
  Matrix4 result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      fixed sum;
      for (int k = 0; k < 4; ++k) sum += n.m[4 * i + k] * m.m[4 * k + j];
      result.m[4 * i + j] = sum;
    }
  m = result;
  return m;
}

Matrix4F MultiplyInPlace(Matrix4F& m, const Matrix4F& n) {
  if (IsIdentity(n)) return m;
  if (IsIdentity(m)) {
    m = n;
    return m;
  }
  Matrix4F result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += n.m[4 * i + k] * m.m[4 * k + j];
      result.m[4 * i + j] = sum;
    }
  m = result;
  return m;
}

// Builds Rz * Ry * Rx, so a point turns about x first, then y, then z. With z = 90 alone, m[1] is
// about -1 and m[4] about 1, which takes the x axis to the y axis.
Matrix4 RotationMatrix(const Vector3& degrees) {
  Matrix4 r = Matrix4::m_Identity;
  // Gives back the exact identity, which MultiplyInPlace can then skip.
  if (degrees.x == fixed() && degrees.y == fixed() && degrees.z == fixed()) return r;
  fixed sx, cx, sy, cy, sz, cz;
  // 90 degrees becomes raw 90 * 1144 = 102960, about 1.571 radians.
  ostrim::FixedSinCosCached(degrees.x * kRadiansPerDegree, &sx, &cx);
  ostrim::FixedSinCosCached(degrees.y * kRadiansPerDegree, &sy, &cy);
  ostrim::FixedSinCosCached(degrees.z * kRadiansPerDegree, &sz, &cz);
  const fixed sxsy = sx * sy;
  const fixed cxsy = cx * sy;
  r.m[0] = cy * cz;
  r.m[1] = sxsy * cz - cx * sz;
  r.m[2] = cxsy * cz + sx * sz;
  r.m[4] = cy * sz;
  r.m[5] = sxsy * sz + cx * cz;
  r.m[6] = cxsy * sz - sx * cz;
  r.m[8] = -sy;
  r.m[9] = sx * cy;
  r.m[10] = cx * cy;
  return r;
}

Matrix4 TranslationMatrix(const Vector3& offset) {
  Matrix4 t = Matrix4::m_Identity;
  t.m[3] = offset.x;
  t.m[7] = offset.y;
  t.m[11] = offset.z;
  return t;
}

Matrix4 ScaleMatrix(const Vector3& factors) {
  Matrix4 s = Matrix4::m_Identity;
  s.m[0] = factors.x;
  s.m[5] = factors.y;
  s.m[10] = factors.z;
  return s;
}

// A float has 24 significant bits, so entries of 256 and above can lose their lowest fraction
// bits.
Matrix4F ToFloat(const Matrix4& m) {
  Matrix4F f;
  for (int i = 0; i < 16; ++i) f.m[i] = m.m[i].ToFloat();
  return f;
}

}  // namespace tessel7
