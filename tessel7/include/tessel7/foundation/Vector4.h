// Vector4.h - a homogeneous vector of four 16.16 components.
// The same operations as Vector3 over four components, except that += keeps w and the cross
// product has w = 1.0.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"

class TESSEL7_API Vector4 {
 public:
  Vector4() = default;
  // w is 1.0.
  Vector4(ostrim::fixed x, ostrim::fixed y, ostrim::fixed z) : x(x), y(y), z(z), w(ostrim::fixed::FromInt(1)) {}
  Vector4(ostrim::fixed x, ostrim::fixed y, ostrim::fixed z, ostrim::fixed w) : x(x), y(y), z(z), w(w) {}
  // The ints are raw 16.16 values.
  Vector4(int x, int y, int z, int w)
      : x(ostrim::fixed::FromRaw(x)), y(ostrim::fixed::FromRaw(y)), z(ostrim::fixed::FromRaw(z)),
        w(ostrim::fixed::FromRaw(w)) {}

  ostrim::fixed GetX() const { return x; }
  ostrim::fixed GetY() const { return y; }
  ostrim::fixed GetZ() const { return z; }
  ostrim::fixed GetW() const { return w; }
  void SetX(ostrim::fixed v) { x = v; }
  void SetY(ostrim::fixed v) { y = v; }
  void SetZ(ostrim::fixed v) { z = v; }
  void SetW(ostrim::fixed v) { w = v; }

  Vector4& operator+=(const Vector4& o);  // w keeps its value
  Vector4& operator-=(const Vector4& o);
  Vector4& operator*=(const Vector4& o);
  Vector4& operator/=(const Vector4& o);
  // The argument is a raw 16.16 value.
  Vector4& operator*=(int factor);
  Vector4& operator/=(int divisor);

  int LengthSquared() const;
  float LengthSquaredF() const;
  int Length() const;
  float LengthF() const;
  Vector4 Normalize() const;

  static Vector4 CrossProduct(const Vector4& a, const Vector4& b);
  static int DotProduct(const Vector4& a, const Vector4& b);
  static float DotProductF(const Vector4& a, const Vector4& b);

  ostrim::fixed x;
  ostrim::fixed y;
  ostrim::fixed z;
  ostrim::fixed w;
};
