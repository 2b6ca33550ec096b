// Vector3.cpp - fixed-point three-component vectors.
#include "tessel7/foundation/Vector3.h"

#include <cmath>

// Does component arithmetic, lengths and products on 16.16 fixed-point vectors. Results come in
// two forms: integer methods return raw 16.16 values and may wrap, while those ending in F compute
// in float. Both length chains start from a dot product of the vector with itself.
SwigTypeInfo* Vector3::s_pvSwigType = nullptr;

using ostrim::fixed;
using ostrim::FixedFromFloat;

namespace {

int Wrap(int64_t v) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

Vector3& Vector3::operator+=(const Vector3& o) {
  x += o.x, y += o.y, z += o.z;
  return *this;
}

Vector3& Vector3::operator-=(const Vector3& o) {
  x -= o.x, y -= o.y, z -= o.z;
  return *this;
}

Vector3& Vector3::operator*=(const Vector3& o) {
  x *= o.x, y *= o.y, z *= o.z;
  return *this;
}

Vector3& Vector3::operator/=(const Vector3& o) {
  x /= o.x, y /= o.y, z /= o.z;
  return *this;
}

Vector3& Vector3::operator*=(int factor) {
  // The factor is a raw 16.16 value, not a whole number: 131072 doubles the vector, while 2 all
  // but clears it.
  const fixed f = fixed::FromRaw(factor);
  x *= f, y *= f, z *= f;
  return *this;
}

Vector3& Vector3::operator/=(int divisor) {
  const fixed d = fixed::FromRaw(divisor);
  x /= d, y /= d, z /= d;
  return *this;
}

int Vector3::LengthSquared() const { return DotProduct(*this, *this); }

float Vector3::LengthSquaredF() const { return DotProductF(*this, *this); }

// Holds while the squared length is below 32768, a length of about 181; beyond that LengthSquared
// wraps.
int Vector3::Length() const { return ostrim::FixedSqrt(fixed::FromRaw(LengthSquared())).raw(); }

float Vector3::LengthF() const { return static_cast<float>(std::sqrt(static_cast<double>(LengthSquaredF()))); }

Vector3 Vector3::Normalize() const {
  // A zero vector stays zero: the factor is infinite, the products are NaN, and FixedFromFloat
  // turns NaN into 0.
  const float factor = 1.0f / LengthF();
  return Vector3(FixedFromFloat(x.ToFloat() * factor), FixedFromFloat(y.ToFloat() * factor),
                 FixedFromFloat(z.ToFloat() * factor));
}

Vector3 Vector3::CrossProduct(const Vector3& a, const Vector3& b) {
  const float ax = a.x.ToFloat(), ay = a.y.ToFloat(), az = a.z.ToFloat();
  const float bx = b.x.ToFloat(), by = b.y.ToFloat(), bz = b.z.ToFloat();
  return Vector3(FixedFromFloat(ay * bz - az * by), FixedFromFloat(az * bx - ax * bz), FixedFromFloat(ax * by - ay * bx));
}

int Vector3::DotProduct(const Vector3& a, const Vector3& b) {
  // Summing in 64 bits avoids signed overflow; Wrap then keeps the low 32 bits.
  return Wrap(int64_t{(a.x * b.x).raw()} + (a.y * b.y).raw() + (a.z * b.z).raw());
}

float Vector3::DotProductF(const Vector3& a, const Vector3& b) {
  const float xx = a.x.ToFloat() * b.x.ToFloat();
  const float yy = a.y.ToFloat() * b.y.ToFloat();
  const float zz = a.z.ToFloat() * b.z.ToFloat();
  return (zz + yy) + xx;
}
