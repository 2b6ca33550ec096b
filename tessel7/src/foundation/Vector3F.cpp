// Vector3F.cpp - float three-component vectors.
#include "tessel7/foundation/Vector3F.h"

#include <cmath>

// Does component arithmetic, lengths and products on float vectors. The compound operators change
// the vector in place and return it, and Normalize applies one of them to a copy.
SwigTypeInfo* Vector3F::s_pvSwigType = nullptr;

Vector3F& Vector3F::operator+=(const Vector3F& o) {
  x += o.x, y += o.y, z += o.z;
  return *this;
}

Vector3F& Vector3F::operator-=(const Vector3F& o) {
  x -= o.x, y -= o.y, z -= o.z;
  return *this;
}

Vector3F& Vector3F::operator*=(const Vector3F& o) {
  x *= o.x, y *= o.y, z *= o.z;
  return *this;
}

Vector3F& Vector3F::operator/=(const Vector3F& o) {
  x /= o.x, y /= o.y, z /= o.z;
  return *this;
}

Vector3F& Vector3F::operator*=(float factor) {
  x *= factor, y *= factor, z *= factor;
  return *this;
}

// Multiplies by the reciprocal, which can differ in the last bit from dividing each component.
// Normalize comes through here, so a zero vector turns into NaN components.
Vector3F& Vector3F::operator/=(float divisor) { return *this *= 1.0f / divisor; }

float Vector3F::LengthSquared() const {
  const float xx = x * x, yy = y * y, zz = z * z;
  // Adds x and y first, whereas DotProduct starts from z and y, so the two may round differently
  // for the same vector.
  return (xx + yy) + zz;
}

float Vector3F::Length() const { return static_cast<float>(std::sqrt(static_cast<double>(LengthSquared()))); }

Vector3F Vector3F::Normalize() const {
  Vector3F result(*this);
  result /= Length();
  return result;
}

Vector3F Vector3F::CrossProduct(const Vector3F& a, const Vector3F& b) {
  return Vector3F(a.y * b.z - a.z * b.y, b.x * a.z - a.x * b.z, a.x * b.y - b.x * a.y);
}

float Vector3F::DotProduct(const Vector3F& a, const Vector3F& b) {
  const float xx = a.x * b.x, yy = a.y * b.y, zz = a.z * b.z;
  return (zz + yy) + xx;
}
