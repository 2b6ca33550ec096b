// Vector4.cpp - fixed-point four-component vectors.
#include "tessel7/foundation/Vector4.h"

#include <cmath>

using ostrim::fixed;
using ostrim::FixedFromFloat;

namespace {

// Provides arithmetic, lengths and products for 16.16 fixed-point vectors with a fourth component.
// Integer results are raw 16.16 values cut to 32 bits, and the methods ending in F work in float
// instead. Length and LengthF each take the root of a dot product in their own number form, and
// Normalize builds on the float one.
int Wrap(int64_t v) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

Vector4& Vector4::operator+=(const Vector4& o) {
  x += o.x, y += o.y, z += o.z;
  return *this;
}

Vector4& Vector4::operator-=(const Vector4& o) {
  x -= o.x, y -= o.y, z -= o.z, w -= o.w;
  return *this;
}

Vector4& Vector4::operator*=(const Vector4& o) {
  x *= o.x, y *= o.y, z *= o.z, w *= o.w;
  return *this;
}

Vector4& Vector4::operator/=(const Vector4& o) {
  x /= o.x, y /= o.y, z /= o.z, w /= o.w;
  return *this;
}

Vector4& Vector4::operator*=(int factor) {
  const fixed f = fixed::FromRaw(factor);
  x *= f, y *= f, z *= f, w *= f;
  return *this;
}

Vector4& Vector4::operator/=(int divisor) {
  // The divisor is raw 16.16, so 131072 halves the vector.
  const fixed d = fixed::FromRaw(divisor);
  x /= d, y /= d, z /= d, w /= d;
  return *this;
}

int Vector4::LengthSquared() const { return DotProduct(*this, *this); }

float Vector4::LengthSquaredF() const { return DotProductF(*this, *this); }

int Vector4::Length() const { return ostrim::FixedSqrt(fixed::FromRaw(LengthSquared())).raw(); }

float Vector4::LengthF() const { return static_cast<float>(std::sqrt(static_cast<double>(LengthSquaredF()))); }

Vector4 Vector4::Normalize() const {
  // The length includes w, so the result has unit length over four components: (1, 1, 1, 1) has
  // length 2 and becomes 0.5 in each.
  const float factor = 1.0f / LengthF();
  return Vector4(FixedFromFloat(x.ToFloat() * factor), FixedFromFloat(y.ToFloat() * factor),
                 FixedFromFloat(z.ToFloat() * factor), FixedFromFloat(w.ToFloat() * factor));
}

// Uses x, y and z alone; w of the inputs plays no part, and the three-argument constructor decides
// the w of the result.
Vector4 Vector4::CrossProduct(const Vector4& a, const Vector4& b) {
  const float ax = a.x.ToFloat(), ay = a.y.ToFloat(), az = a.z.ToFloat();
  const float bx = b.x.ToFloat(), by = b.y.ToFloat(), bz = b.z.ToFloat();
  return Vector4(FixedFromFloat(ay * bz - az * by), FixedFromFloat(az * bx - ax * bz), FixedFromFloat(ax * by - ay * bx));
}

int Vector4::DotProduct(const Vector4& a, const Vector4& b) {
  // The leading int64_t makes the whole sum 64-bit, so four large products cannot overflow before
  // Wrap cuts the total.
  return Wrap(int64_t{(a.x * b.x).raw()} + (a.y * b.y).raw() + (a.z * b.z).raw() + (a.w * b.w).raw());
}

float Vector4::DotProductF(const Vector4& a, const Vector4& b) {
  const float xx = a.x.ToFloat() * b.x.ToFloat();
  const float yy = a.y.ToFloat() * b.y.ToFloat();
  const float zz = a.z.ToFloat() * b.z.ToFloat();
  const float ww = a.w.ToFloat() * b.w.ToFloat();
  return ((ww + zz) + yy) + xx;
}
