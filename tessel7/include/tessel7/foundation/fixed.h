// fixed.h - the engine's 16.16 fixed-point number and its routines.
// Scene geometry, animation values and most engine arithmetic use one format: a signed 32-bit
// integer r whose value is r / 65536 (1.0 is 0x10000). Integers convert by shifts, floats through
// FixedFromFloat (which works on the float's bits). Products halve the larger factor before a
// 64-bit multiply; quotients are ((64-bit a) << 16) / b. Division by zero never traps: it
// saturates to the largest value of the dividend's sign (0 for 0 / 0). The trigonometric and root
// routines use integer arithmetic only (CORDIC and a bitwise root).
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"

namespace ostrim {

class TESSEL7_API fixed {
 public:
  constexpr fixed() : m_raw(0) {}

  static constexpr fixed FromRaw(int32_t raw) { return fixed(raw); }
  // n << 16, keeping the low 32 bits.
  static constexpr fixed FromInt(int n) { return fixed(static_cast<int32_t>(static_cast<uint32_t>(n) << 16)); }

  constexpr int32_t raw() const { return m_raw; }
  // Arithmetic shift right by 16: rounds toward minus infinity.
  constexpr int ToInt() const { return m_raw >> 16; }
  // (float) r * 2^-16.
  float ToFloat() const { return static_cast<float>(m_raw) * (1.0f / 65536.0f); }

  constexpr fixed operator-() const { return fixed(static_cast<int32_t>(0u - static_cast<uint32_t>(m_raw))); }
  constexpr fixed operator+(fixed o) const {
    return fixed(static_cast<int32_t>(static_cast<uint32_t>(m_raw) + static_cast<uint32_t>(o.m_raw)));
  }
  constexpr fixed operator-(fixed o) const {
    return fixed(static_cast<int32_t>(static_cast<uint32_t>(m_raw) - static_cast<uint32_t>(o.m_raw)));
  }
  fixed operator*(fixed o) const { return Multiply(*this, o); }
  fixed operator/(fixed o) const { return Divide(*this, o); }
  fixed& operator+=(fixed o) { return *this = *this + o; }
  fixed& operator-=(fixed o) { return *this = *this - o; }
  fixed& operator*=(fixed o) { return *this = *this * o; }
  fixed& operator/=(fixed o) { return *this = *this / o; }

  constexpr bool operator==(fixed o) const { return m_raw == o.m_raw; }
  constexpr bool operator!=(fixed o) const { return m_raw != o.m_raw; }
  constexpr bool operator<(fixed o) const { return m_raw < o.m_raw; }
  constexpr bool operator<=(fixed o) const { return m_raw <= o.m_raw; }
  constexpr bool operator>(fixed o) const { return m_raw > o.m_raw; }
  constexpr bool operator>=(fixed o) const { return m_raw >= o.m_raw; }

  // The larger factor (signed; b when equal) loses its lowest bit before the 64-bit product.
  static fixed Multiply(fixed a, fixed b);
  // ((64-bit a) << 16) / b truncated toward zero, low 32 bits; saturates for b = 0.
  static fixed Divide(fixed a, fixed b);

 private:
  explicit constexpr fixed(int32_t raw) : m_raw(raw) {}
  int32_t m_raw;
};

// From the bits of a single-precision float: truncated toward zero; 0 for zeros, denormals,
// infinities and not-a-number; magnitudes of 32768 or more keep the wrapped low bits; magnitudes
// below 2^-16 (exponent fields 6 to 110) give one step of the input's sign.
TESSEL7_API fixed FixedFromFloat(float value);

// Sine and cosine of an angle in radians (CORDIC in 2.14).
TESSEL7_API void FixedSinCos(fixed angle, fixed* sine, fixed* cosine);
// The same through a process-wide table of 65536 entries: the first angle that falls into an
// entry fills it, and later angles with the same entry get its pair. UI thread only.
TESSEL7_API void FixedSinCosCached(fixed angle, fixed* sine, fixed* cosine);
// Tangent, finite for every angle: a right angle gives about +-2339.7.
TESSEL7_API fixed FixedTan(fixed angle);
// Square root of a non-negative value; the low 8 bits of the result are 0.
TESSEL7_API fixed FixedSqrt(fixed value);

}  // namespace ostrim
