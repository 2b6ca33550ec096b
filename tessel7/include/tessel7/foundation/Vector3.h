// Vector3.h - a position, scale or direction of three 16.16 components.
// Component-wise operations use the fixed multiplication and division; lengths, normals and cross
// products go through float and come back with FixedFromFloat (so a zero vector normalises to 0).
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"

struct SwigTypeInfo;

class TESSEL7_API Vector3 {
 public:
  Vector3() = default;
  Vector3(ostrim::fixed x, ostrim::fixed y, ostrim::fixed z) : x(x), y(y), z(z) {}
  // The ints are raw 16.16 values.
  Vector3(int x, int y, int z)
      : x(ostrim::fixed::FromRaw(x)), y(ostrim::fixed::FromRaw(y)), z(ostrim::fixed::FromRaw(z)) {}

  ostrim::fixed GetX() const { return x; }
  ostrim::fixed GetY() const { return y; }
  ostrim::fixed GetZ() const { return z; }
  void SetX(ostrim::fixed v) { x = v; }
  void SetY(ostrim::fixed v) { y = v; }
  void SetZ(ostrim::fixed v) { z = v; }

  bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vector3& o) const { return !(*this == o); }

  Vector3& operator+=(const Vector3& o);
  Vector3& operator-=(const Vector3& o);
  Vector3& operator*=(const Vector3& o);
  Vector3& operator/=(const Vector3& o);
  // The argument is a raw 16.16 value.
  Vector3& operator*=(int factor);
  Vector3& operator/=(int divisor);

  int LengthSquared() const;  // raw 16.16, wrapping sum
  float LengthSquaredF() const;
  int Length() const;  // raw 16.16
  float LengthF() const;
  Vector3 Normalize() const;  // a new vector; this one is unchanged

  static Vector3 CrossProduct(const Vector3& a, const Vector3& b);
  static int DotProduct(const Vector3& a, const Vector3& b);  // raw 16.16, wrapping sum
  static float DotProductF(const Vector3& a, const Vector3& b);

  // The script class of vectors, set when the script module is opened.
  static SwigTypeInfo* s_pvSwigType;

  ostrim::fixed x;
  ostrim::fixed y;
  ostrim::fixed z;
};
