// Tests of 16.16 fixed point: the float conversion at its edges, products and quotients as the
// vector code does them, CORDIC sine, cosine and tangent, the root and the shared sine table.
#include "tessel7/foundation/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using ostrim::fixed;

namespace {

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

fixed F(int32_t raw) { return fixed::FromRaw(raw); }

}  // namespace

TEST(Fixed, FromFloatEdgeCases) {
  struct Case {
    const char* what;
    float value;
    int32_t expected;
  } cases[] = {
      {"1.0", 1.0f, 0x10000},
      {"-2.5", -2.5f, -0x28000},
      {"2^-16", std::ldexp(1.0f, -16), 1},
      {"0.75 truncates", 0.999999f, 0xFFFF},
      {"-0.5", -0.5f, -0x8000},
      {"0.0", 0.0f, 0},
      {"-0.0", -0.0f, 0},
      {"denormal", FromBits(0x00000001), 0},
      {"exponent field 5", FromBits(0x02FFFFFF), 0},
      {"exponent field 6", FromBits(0x03000000), 1},
      {"2^-17 (field 110)", std::ldexp(1.0f, -17), 1},
      {"-2^-17", -std::ldexp(1.0f, -17), -1},
      {"infinity", std::numeric_limits<float>::infinity(), 0},
      {"-infinity", -std::numeric_limits<float>::infinity(), 0},
      {"not-a-number", std::numeric_limits<float>::quiet_NaN(), 0},
      {"65536.0 wraps to 0", 65536.0f, 0},
      {"40000.0 wraps", 40000.0f, -0x63C00000},
      {"32767.5", 32767.5f, 0x7FFF8000},
  };
  for (const auto& c : cases) EXPECT_EQ(ostrim::FixedFromFloat(c.value).raw(), c.expected) << c.what;
}

TEST(Fixed, IntegerAndFloatConversions) {
  EXPECT_EQ(fixed::FromInt(3).raw(), 0x30000);
  EXPECT_EQ(fixed::FromInt(-1).raw(), -0x10000);
  EXPECT_EQ(F(0x28000).ToInt(), 2);
  EXPECT_EQ(F(-0x28000).ToInt(), -3);  // toward minus infinity
  EXPECT_EQ(F(0x18000).ToFloat(), 1.5f);
  EXPECT_EQ(F(1).ToFloat(), std::ldexp(1.0f, -16));
}

TEST(Fixed, ProductDropsTheLowBitOfTheLargerFactor) {
  EXPECT_EQ((F(0x18000) * F(0x8000)).raw(), 0xC000);  // 1.5 * 0.5
  EXPECT_EQ((F(0x10001) * F(0x10000)).raw(), 0x10000);
  EXPECT_EQ((F(0x10000) * F(0x10001)).raw(), 0x10000);  // order does not matter
  EXPECT_EQ((F(3) * F(0x10000)).raw(), 3);
  EXPECT_EQ((F(-0x20000) * F(0x30000)).raw(), -0x60000);
  EXPECT_EQ((F(0x7FFF0000) * F(0x20000)).raw(), static_cast<int32_t>(0xFFFE0000u));  // low 32 bits
}

TEST(Fixed, QuotientTruncatesAndDivisionByZeroSaturates) {
  EXPECT_EQ((F(0x10000) / F(0x30000)).raw(), 0x5555);
  EXPECT_EQ((F(-0x10000) / F(0x30000)).raw(), -0x5555);
  EXPECT_EQ((F(0x50000) / F(0x20000)).raw(), 0x28000);
  EXPECT_EQ((F(0x10000) / F(0)).raw(), INT32_MAX);
  EXPECT_EQ((F(-5) / F(0)).raw(), INT32_MIN);
  EXPECT_EQ((F(0) / F(0)).raw(), 0);
  EXPECT_EQ((F(INT32_MIN) / F(-1)).raw(), 0);  // 2^47, low 32 bits; no trap
}

TEST(Fixed, SinCosPointsAndSymmetry) {
  struct Case {
    int32_t angle, sine, cosine;
  } cases[] = {
      {0, 0, 0x10000},
      {0x19230, 0x10000, 0},
      {0x32460, 0, -0x10000},
      {0x4B690, -0x10000, 0},
      {0x19220, 65512, -28},
      {0x10000, 55120, 35436},
  };
  for (const auto& c : cases) {
    fixed s, co;
    ostrim::FixedSinCos(F(c.angle), &s, &co);
    EXPECT_EQ(s.raw(), c.sine) << std::hex << c.angle;
    EXPECT_EQ(co.raw(), c.cosine) << std::hex << c.angle;
  }
  for (int32_t angle : {0x4000, 0x10000, 0x20000, 0x30000, 0x50000, 0x123450}) {
    fixed s1, c1, s2, c2;
    ostrim::FixedSinCos(F(angle), &s1, &c1);
    ostrim::FixedSinCos(F(-angle), &s2, &c2);
    EXPECT_EQ(s2.raw(), -s1.raw()) << angle;
    EXPECT_EQ(c2.raw(), c1.raw()) << angle;
    EXPECT_NEAR(s1.ToFloat(), std::sin(angle / 65536.0), 0.002) << angle;
    EXPECT_NEAR(c1.ToFloat(), std::cos(angle / 65536.0), 0.002) << angle;
  }
}

TEST(Fixed, CachedSinCosKeepsTheFirstAngleOfAnEntry) {
  // 0x2E0004 and 0x2E0008 fall into one entry (an entry spans 411840 / 65536 raw units).
  fixed s1, c1, s2, c2, direct, directCos;
  ostrim::FixedSinCosCached(F(0x2E0004), &s1, &c1);
  ostrim::FixedSinCosCached(F(0x2E0008), &s2, &c2);
  ostrim::FixedSinCos(F(0x2E0008), &direct, &directCos);
  EXPECT_EQ(s2, s1);
  EXPECT_EQ(c2, c1);
  EXPECT_NE(direct, s1);
  fixed s3, c3;
  ostrim::FixedSinCos(F(0x2E0004), &s3, &c3);
  EXPECT_EQ(s1, s3);
  EXPECT_EQ(c1, c3);
}

TEST(Fixed, TangentIsFiniteForEveryAngle) {
  EXPECT_EQ(ostrim::FixedTan(F(0)).raw(), -32);  // the CORDIC's residue at 0
  EXPECT_NEAR(ostrim::FixedTan(F(0xC90F)).ToFloat(), 1.0, 0.002);     // a quarter of a half turn
  EXPECT_NEAR(ostrim::FixedTan(F(-0xC90F)).ToFloat(), -1.0, 0.002);
  EXPECT_NEAR(ostrim::FixedTan(F(0x8600)).ToFloat(), std::tan(0x8600 / 65536.0), 0.002);
  // Every reduced angle up to a right angle (the divisor is the CORDIC cosine, smallest there):
  // finite, growing with the angle apart from the CORDIC's noise, and odd in the angle.
  int32_t previous = -32;
  for (int32_t angle = 4; angle <= 0x19220; angle += 4) {
    const int32_t t = ostrim::FixedTan(F(angle)).raw();
    ASSERT_GT(t, previous - 64) << angle;
    previous = t;
    ASSERT_EQ(ostrim::FixedTan(F(-angle)).raw(), -t) << angle;
  }
  EXPECT_GT(ostrim::FixedTan(F(0x19220)).ToFloat(), 2000.0f);
}

TEST(Fixed, SquareRoot) {
  EXPECT_EQ(ostrim::FixedSqrt(F(0x10000)).raw(), 0x10000);
  EXPECT_EQ(ostrim::FixedSqrt(F(0x40000)).raw(), 0x20000);
  EXPECT_EQ(ostrim::FixedSqrt(F(0x20000)).raw(), 0x16A00);
  EXPECT_EQ(ostrim::FixedSqrt(F(0)).raw(), 0);
  EXPECT_EQ(ostrim::FixedSqrt(F(0x190000)).raw(), 0x50000);
  EXPECT_EQ(ostrim::FixedSqrt(F(INT32_MAX)).raw(), 46341 << 8);  // rounded up
}
