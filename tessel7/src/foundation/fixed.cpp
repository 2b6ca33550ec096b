// fixed.cpp - 16.16 arithmetic, the float conversion, CORDIC sine, cosine and tangent, and the
// bitwise square root.
#include "tessel7/foundation/fixed.h"

#include <cstring>
#include <vector>

namespace ostrim {
namespace {

// Implements 16.16 multiplication, division, float conversion, trigonometry and square root on
// integers. Sine, cosine and tangent reduce the angle to the first quarter turn in 2.14, run the
// shared Cordic rotation and restore the sign from the quadrant. FixedSinCosCached puts a table
// filled on demand in front of FixedSinCos.
constexpr int32_t kFullTurn = 102943;    // 2.14
constexpr int32_t kHalfTurn = 51471;
constexpr int32_t kQuarterTurn = 25736;
constexpr int32_t kThreeQuarters = 77207;
constexpr int32_t kCordicStart = 9949;   // the CORDIC gain 0.60725 in 2.14
constexpr int32_t kAtanTable[15] = {51472, 30386, 16055, 8150, 4091, 2047, 1024, 512,
                                    256,   128,   64,    32,   16,   8,    4};
constexpr int32_t kCacheTurn = 411840;
// The cache is filled with 0xCD bytes, so an unused field reads as this value; a real sine stays
// within -0x10000 to 0x10000.
constexpr uint32_t kUncomputed = 0xCDCDCDCDu;

int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// 15 rotation steps in 2.14 from (x, y) towards angle z.
void Cordic(int32_t z, int32_t* xOut, int32_t* yOut) {
  // Starting at the gain instead of 1 cancels the growth of the 15 steps, so no scaling is needed
  // at the end.
  int64_t x = kCordicStart;
  int64_t y = 0;
  int64_t angle = z;
  for (int i = 0; i < 15; ++i) {
    const int64_t sigma = angle < 0 ? -1 : 1;
    const int64_t scale = int64_t{1} << (14 - i);
    // Both new coordinates are computed from the old point before either is stored.
    const int64_t nextX = x - ((sigma * y * scale) >> 14);
    const int64_t nextY = y + ((sigma * x * scale) >> 14);
    x = nextX;
    y = nextY;
    // The table holds arctangents in 16.16; a quarter of each is its 2.14 value.
    angle -= sigma * (kAtanTable[i] / 4);
  }
  *xOut = static_cast<int32_t>(x);
  *yOut = static_cast<int32_t>(y);
}

int32_t Clamp14(int32_t v) { return v < -0x4000 ? -0x4000 : (v > 0x4000 ? 0x4000 : v); }

struct SinCos {
  int32_t sine;
  int32_t cosine;
};

}  // namespace

fixed fixed::Multiply(fixed a, fixed b) {
  int64_t x = a.m_raw;
  int64_t y = b.m_raw;
  // Halving the larger factor and shifting by 15 replaces a shift by 16, and costs less precision
  // than halving the smaller. For 1.5 * 2, 98304 * 65536 >> 15 is 196608, which is 3.
  if (x > y) {
    x >>= 1;
  } else {
    y >>= 1;
  }
  return fixed(Low32((x * y) >> 15));
}

fixed fixed::Divide(fixed a, fixed b) {
  // Division by zero saturates by the sign of the dividend, and 0 / 0 gives 0.
  if (b.m_raw == 0) return fixed(a.m_raw > 0 ? INT32_MAX : (a.m_raw < 0 ? INT32_MIN : 0));
  return fixed(Low32((static_cast<int64_t>(a.m_raw) * 65536) / b.m_raw));
}

fixed FixedFromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const uint32_t exponent = (bits >> 23) & 0xFF;
  const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  // The shift that brings the mantissa to 16.16, wrapped to 8 bits. For 1.5 the exponent is 127
  // and k is -7, so 0xC00000 >> 7 gives 0x18000. Zero, infinity and NaN wrap to a k of 32 or more
  // and give 0.
  const int k = static_cast<int8_t>(static_cast<uint8_t>(exponent + 122));
  uint32_t r;
  if (k > 0) {
    r = k >= 32 ? 0 : mantissa << k;
  } else if (k >= -23) {
    r = mantissa >> -k;
  } else {
    r = exponent >= 6 ? 1 : 0;  // below one step: one step of the input's sign
  }
  return fixed::FromRaw(static_cast<int32_t>(negative ? 0u - r : r));
}

void FixedSinCos(fixed angle, fixed* sine, fixed* cosine) {
  switch (angle.raw()) {
    case 0:
      *sine = fixed::FromRaw(0), *cosine = fixed::FromRaw(0x10000);
      return;
    case 0x19230:
      *sine = fixed::FromRaw(0x10000), *cosine = fixed::FromRaw(0);
      return;
    case 0x32460:
      *sine = fixed::FromRaw(0), *cosine = fixed::FromRaw(-0x10000);
      return;
    case 0x4B690:
      *sine = fixed::FromRaw(-0x10000), *cosine = fixed::FromRaw(0);
      return;
  }
  const int32_t a = angle.raw() >> 2;
  int32_t d = a - (a / kFullTurn) * kFullTurn;
  int32_t s = 1;
  if (d < 0) {
    s = -1;
    d = -d;
  }
  // Folds the angle into the first quarter. At 3 radians d is 49152, so q is 1 and z is 2319: the
  // sine keeps its sign and the cosine turns negative.
  int q;
  int32_t z;
  if (d < kQuarterTurn) {
    q = 0, z = d;
  } else if (d < kHalfTurn) {
    q = 1, z = kHalfTurn - d;
  } else if (d < kThreeQuarters) {
    q = 2, z = d - kHalfTurn;
  } else {
    q = 3, z = kFullTurn - d;
  }
  int32_t x;
  int32_t y;
  Cordic(z, &x, &y);
  // Rounding in the rotation may overshoot 1, so both are held within -1 to 1.
  x = Clamp14(x);
  y = Clamp14(y);
  const int32_t ys = (q < 2 ? s : -s) * y;
  const int32_t xs = (q == 0 || q == 3) ? x : -x;
  *sine = fixed::FromRaw(ys * 4);
  *cosine = fixed::FromRaw(xs * 4);
}

void FixedSinCosCached(fixed angle, fixed* sine, fixed* cosine) {
  static std::vector<SinCos> cache = [] {
    std::vector<SinCos> table(65536);
    std::memset(table.data(), 0xCD, table.size() * sizeof(SinCos));
    return table;
  }();
  const int64_t index = (static_cast<int64_t>(angle.raw()) * 65536) / kCacheTurn;
  // A slot spans about 6.28 raw steps, so raw angles 0 to 6 share slot 0 and get the values of
  // whichever was asked first. The mask wraps negative angles: -7 gives index -1, slot 65535.
  SinCos& entry = cache[static_cast<size_t>(index & 0xFFFF)];
  if (static_cast<uint32_t>(entry.sine) == kUncomputed) {
    FixedSinCos(angle, sine, cosine);
    entry = SinCos{sine->raw(), cosine->raw()};
    return;
  }
  *sine = fixed::FromRaw(entry.sine);
  *cosine = fixed::FromRaw(entry.cosine);
}

fixed FixedTan(fixed angle) {
  int64_t sigma = angle.raw() < 0 ? -1 : 1;
  int64_t a = angle.raw() >> 2;
  if (a < 0) a = -a;
  a -= (a / kHalfTurn) * kHalfTurn;
  if (a > kQuarterTurn) {
    // Past a quarter turn the tangent mirrors with opposite sign: 2 radians, 32768 here, becomes
    // 18704 with sigma flipped.
    a = kHalfTurn + 1 - a;
    sigma = -sigma;
  }
  int32_t x;
  int32_t y;
  Cordic(static_cast<int32_t>(a), &x, &y);
  // Over the reduced range [0, a quarter turn] the CORDIC cosine stays at 7 or more, so a right
  // angle gives a large finite value rather than a division by zero.
  const int64_t quotient = (sigma * y * 16384) / x;
  return fixed::FromRaw(Low32(quotient * 4));
}

fixed FixedSqrt(fixed value) {
  int64_t remainder = value.raw();
  int64_t root = 0;
  for (int64_t bit = int64_t{1} << 30; bit > 0; bit >>= 2) {
    if (root + bit <= remainder) {
      remainder -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  // Rounds to the nearest root. A negative value never passes the test in the loop and ends as 0.
  if (remainder > root) ++root;
  // The root of a 16.16 raw value carries 8 fraction bits, so 8 more are added: 2.25 is 147456,
  // its root 384, and 384 << 8 is 98304, or 1.5.
  return fixed::FromRaw(Low32(root << 8));
}

}  // namespace ostrim
