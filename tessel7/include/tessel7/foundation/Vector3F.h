// Vector3F.h - a vector of three single-precision components.
// Float arithmetic rounded after every operation in the order written (the build keeps the
// compiler from fusing multiply-adds).
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/Vector3.h"

struct SwigTypeInfo;

class TESSEL7_API Vector3F {
 public:
  Vector3F() = default;
  Vector3F(float x, float y, float z) : x(x), y(y), z(z) {}
  explicit Vector3F(const Vector3& v) : x(v.x.ToFloat()), y(v.y.ToFloat()), z(v.z.ToFloat()) {}
  Vector3F(ostrim::fixed x, ostrim::fixed y, ostrim::fixed z) : x(x.ToFloat()), y(y.ToFloat()), z(z.ToFloat()) {}


  Vector3F& operator+=(const Vector3F& o);
  Vector3F& operator-=(const Vector3F& o);
  Vector3F& operator*=(const Vector3F& o);
  Vector3F& operator/=(const Vector3F& o);
  Vector3F& operator*=(float factor);
  Vector3F& operator/=(float divisor);  // multiplies by 1 / divisor

  float LengthSquared() const;
  float Length() const;
  Vector3F Normalize() const;  // not-a-number components for a zero vector

  static Vector3F CrossProduct(const Vector3F& a, const Vector3F& b);
  static float DotProduct(const Vector3F& a, const Vector3F& b);

  // The script class of vectors, set when the script module is opened.
  static SwigTypeInfo* s_pvSwigType;

  float x = 0;
  float y = 0;
  float z = 0;
};
