// Tests of the vector and matrix value types: the w rules of Vector4, lengths and normals through
// float, cross and dot products, and the identity constants.
#include <gtest/gtest.h>

#include <cmath>

#include "tessel7/foundation/Matrix4.h"
#include "tessel7/foundation/Matrix4F.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/foundation/Vector4.h"
#include "tessel7/foundation/Vector4F.h"

using ostrim::fixed;

namespace {

// The raw value of 1.0 with 16 fraction bits, so 2 * kOne is 2.0 and 0x8000 is 0.5.
constexpr int kOne = 0x10000;

// Takes the raw bits, not a number to convert: F(0x8000) is 0.5, not 32768.
fixed F(int raw) { return fixed::FromRaw(raw); }

}  // namespace

// Three-argument construction sets w to 1. Adding leaves the left side's w alone, so 1 and 1 stay
// 1, while subtracting includes it, so 1 - 1 gives 0.
TEST(Vector4, WKeepsOnAddAndSubtractsOnSubtract) {
  Vector4 a(F(kOne), F(2 * kOne), F(3 * kOne));
  EXPECT_EQ(a.GetW().raw(), kOne);
  Vector4 sum = a;
  sum += Vector4(F(kOne), F(kOne), F(kOne));
  EXPECT_EQ(sum.GetX().raw(), 2 * kOne);
  EXPECT_EQ(sum.GetW().raw(), kOne);
  Vector4 difference = a;
  difference -= Vector4(F(kOne), F(kOne), F(kOne));
  EXPECT_EQ(difference.GetZ().raw(), 2 * kOne);
  EXPECT_EQ(difference.GetW().raw(), 0);
  EXPECT_EQ(Vector4F(1, 2, 3).w, 1.0f);
  EXPECT_EQ(Vector4F().w, 0.0f);
}

TEST(Vector3, ScalarAndComponentOperations) {
  Vector3 v(3 * kOne, -4 * kOne, kOne);
  // A plain int operand is read as raw 16.16, so 3.0 becomes 1.5 (0x18000) and -4.0 becomes -2.0.
  v *= 0x8000;  // halves
  EXPECT_EQ(v.GetX().raw(), 0x18000);
  EXPECT_EQ(v.GetY().raw(), -2 * kOne);
  v /= 0x8000;
  EXPECT_EQ(v.GetX().raw(), 3 * kOne);
  // Works component by component on the restored (3, -4, 1): x is 3 * 2 = 6 and z is 1 * 0 = 0.
  v *= Vector3(2 * kOne, kOne, 0);
  EXPECT_EQ(v.GetX().raw(), 6 * kOne);
  EXPECT_EQ(v.GetZ().raw(), 0);
  v /= Vector3(3 * kOne, kOne, kOne);
  EXPECT_EQ(v.GetX().raw(), 2 * kOne);
  // A zero divisor saturates instead of trapping.
  Vector3 w(kOne, -kOne, 0);
  w /= 0;
  EXPECT_EQ(w.GetX().raw(), INT32_MAX);
  EXPECT_EQ(w.GetY().raw(), INT32_MIN);
  EXPECT_EQ(w.GetZ().raw(), 0);
  Vector4 q(kOne, kOne, kOne, kOne);
  // Unlike in addition, w takes part here: its zero divisor saturates just as x's does.
  q /= Vector4(0, kOne, kOne, 0);
  EXPECT_EQ(q.GetX().raw(), INT32_MAX);
  EXPECT_EQ(q.GetW().raw(), INT32_MAX);
}

TEST(Vector3, LengthsAndNormals) {
  const Vector3 v(0x30000, 0x40000, 0);
  EXPECT_EQ(v.LengthSquared(), 0x190000);
  EXPECT_EQ(v.Length(), 0x50000);
  EXPECT_EQ(v.LengthSquaredF(), 25.0f);
  EXPECT_EQ(v.LengthF(), 5.0f);
  const Vector3 n = v.Normalize();
  // 0.6 * 65536 is 39321.6, cut to 39321 (0x9999); 0.8 gives 52428.8, cut to 0xCCCC.
  EXPECT_EQ(n.GetX().raw(), 0x9999);  // 0.6 truncated
  EXPECT_EQ(n.GetY().raw(), 0xCCCC);
  EXPECT_EQ(v.GetX().raw(), 0x30000);  // unchanged
  // A fixed-point zero vector normalizes to zero, whereas the float version below gives NaN.
  const Vector3 zero = Vector3().Normalize();
  EXPECT_EQ(zero.GetX().raw(), 0);
  EXPECT_EQ(zero.GetY().raw(), 0);
  EXPECT_EQ(Vector4(0, 0, 0, 0).Normalize().GetW().raw(), 0);
  // w counts towards the length: 3 in x and 4 in w give 5.
  EXPECT_EQ(Vector4(0x30000, 0, 0, 0x40000).Length(), 0x50000);

  const Vector3F f(3, 4, 0);
  EXPECT_EQ(f.Length(), 5.0f);
  EXPECT_FLOAT_EQ(f.Normalize().x, 0.6f);
  EXPECT_TRUE(std::isnan(Vector3F().Normalize().x));
  EXPECT_EQ(Vector3F(Vector3(0x18000, -kOne, 1)).x, 1.5f);
  EXPECT_EQ(Vector3F(F(0x8000), F(0), F(0)).x, 0.5f);
}

TEST(Vector3, CrossAndDotProducts) {
  const Vector3 x(kOne, 0, 0), y(0, kOne, 0);
  const Vector3 z = Vector3::CrossProduct(x, y);
  EXPECT_EQ(z.GetX().raw(), 0);
  EXPECT_EQ(z.GetY().raw(), 0);
  EXPECT_EQ(z.GetZ().raw(), kOne);
  const Vector4 z4 = Vector4::CrossProduct(Vector4(kOne, 0, 0, 0), Vector4(0, kOne, 0, 0));
  EXPECT_EQ(z4.GetZ().raw(), kOne);
  // The result's w is 1 although both operands have w 0.
  EXPECT_EQ(z4.GetW().raw(), kOne);
  const Vector3F zf = Vector3F::CrossProduct(Vector3F(1, 0, 0), Vector3F(0, 1, 0));
  EXPECT_EQ(zf.z, 1.0f);
  EXPECT_EQ(Vector3F::CrossProduct(Vector3F(0, 1, 0), Vector3F(1, 0, 0)).z, -1.0f);

  const Vector3 a(kOne, 2 * kOne, 3 * kOne), b(4 * kOne, -5 * kOne, 6 * kOne);
  // 1 * 4 - 2 * 5 + 3 * 6 = 12.
  EXPECT_EQ(Vector3::DotProduct(a, b), 12 * kOne);
  EXPECT_EQ(Vector3::DotProductF(a, b), 12.0f);
  // The w product is included: 1 + 1 + 1 + 2 = 5.
  EXPECT_EQ(Vector4::DotProduct(Vector4(kOne, kOne, kOne, kOne), Vector4(kOne, kOne, kOne, 2 * kOne)), 5 * kOne);
  EXPECT_EQ(Vector3F::DotProduct(Vector3F(1, 2, 3), Vector3F(4, -5, 6)), 12.0f);
}

TEST(Matrix4, IdentityConstants) {
  for (int i = 0; i < 16; ++i) {
    // In a flat 4 x 4 array the diagonal lies at 0, 5, 10 and 15, whether rows or columns come
    // first.
    const bool diagonal = i % 5 == 0;
    EXPECT_EQ(Matrix4::m_Identity.m[i].raw(), diagonal ? kOne : 0) << i;
    EXPECT_EQ(Matrix4F::m_Identity.m[i], diagonal ? 1.0f : 0.0f) << i;
  }
}
