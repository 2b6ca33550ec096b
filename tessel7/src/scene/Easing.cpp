// Easing.cpp - the 41 easing curves.
// Each formula is evaluated in the order written, in single precision; the transcendental calls
// take their argument widened to double and their result is rounded back to float.
#include "tessel7/scene/Easing.h"

#include <cmath>

#include "tessel7/foundation/fixed.h"

namespace {

// Pi and its multiples as taken from 3.14159.
constexpr float kHalfPi = 1.5707950592041016f;
constexpr float kPi = 3.141590118408203f;
constexpr float kTwoPi = 6.283180236816406f;

// Each PlusOne constant is its partner plus 1, which makes the Back curves land exactly on the
// end: at u = 1, 2.70158 - 1.70158 = 1. Change the two together.
constexpr float kBack = 1.7015800476074219f;
constexpr float kBackPlusOne = 2.701580047607422f;
constexpr float kBackInOut = 2.594909429550171f;
constexpr float kBackInOutPlusOne = 3.594909429550171f;

float Pow2(float x) { return static_cast<float>(std::pow(2.0, static_cast<double>(x))); }
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

float Cube(float v) { return (v * v) * v; }
float Fourth(float v) { return ((v * v) * v) * v; }
float Fifth(float v) { return (((v * v) * v) * v) * v; }

float BounceOut(float t, float b, float c, float d) {
  const float u = t / d;
  if (u < 0.3636363744735718f) return ((u * u) * 7.5625f) * c + b;
  if (u < 0.7272727489471436f) {
    const float v = u - 0.5454545617103577f;
    return ((v * v) * 7.5625f + 0.75f) * c + b;
  }
  if (u < 0.9090909361839294f) {
    const float v = u - 0.8181818127632141f;
    return ((v * v) * 7.5625f + 0.9375f) * c + b;
  }
  const float v = u - 0.9545454382896423f;
  return ((v * v) * 7.5625f + 0.984375f) * c + b;
}

// Plays BounceOut backwards from the end and subtracts it from the change. At t = 0 this is c - c
// + b = b, and at t = d it is c - 0 + b.
float BounceIn(float t, float b, float c, float d) { return (c - BounceOut(d - t, 0.0f, c, d)) + b; }

// t is the time elapsed, b the start value, c the change (not the end value) and d the duration. u
// runs from 0 to 1 over the duration, and h from 0 to 2 with the midpoint at 1, where the two-part
// curves switch. t is not clamped here.
float Ease(float t, float b, float c, float d, uint32_t kind) {
  const float u = t / d;
  const float h = t / (d * 0.5f);
  switch (kind) {
    case Interpolate_EaseInQuad:
      return (c * u) * u + b;
    case Interpolate_EaseOutQuad:
      // At u = 0.5, (0.5 - 2) * 0.5 = -0.75, so the value is already b + 0.75c.
      return b - ((u - 2.0f) * u) * c;
    case Interpolate_EaseInOutQuad: {
      if (h < 1.0f) return ((h * h) * c) * 0.5f + b;
      const float v = h - 1.0f;
      // Continues from the first half: h = 1 gives v = 0 and b + 0.5c, and h = 2 gives v = 1 and b
      // + c.
      return b - (((v - 2.0f) * v - 1.0f) * c) * 0.5f;
    }
    case Interpolate_EaseOutInQuad: {
      const float v = h - 1.0f;
      // An even power loses the sign of v, so each half needs its own formula: h = 0.5 gives
      // 0.375c and h = 1.5 gives 0.625c.
      if (h < 1.0f) return b - ((v * v - 1.0f) * c) * 0.5f;
      return ((v * v + 1.0f) * c) * 0.5f + b;
    }
    case Interpolate_EaseInCubic:
      return Cube(u) * c + b;
    case Interpolate_EaseOutCubic:
      return (Cube(u - 1.0f) + 1.0f) * c + b;
    case Interpolate_EaseInOutCubic:
      if (h < 1.0f) return (Cube(h) * c) * 0.5f + b;
      return ((Cube(h - 2.0f) + 2.0f) * c) * 0.5f + b;
    case Interpolate_EaseOutInCubic:
      // No branch is needed because an odd power keeps the sign of h - 1: h = 0.5 gives (-0.125 +
      // 1) / 2 = 0.4375 of the change.
      return ((Cube(h - 1.0f) + 1.0f) * c) * 0.5f + b;
    case Interpolate_EaseInQuart:
      return Fourth(u) * c + b;
    case Interpolate_EaseOutQuart:
      return b - (Fourth(u - 1.0f) - 1.0f) * c;
    case Interpolate_EaseInOutQuart:
      if (h < 1.0f) return (Fourth(h) * c) * 0.5f + b;
      return b - ((Fourth(h - 2.0f) - 2.0f) * c) * 0.5f;
    case Interpolate_EaseOutInQuart: {
      const float v = h - 1.0f;
      if (h < 1.0f) return b - ((Fourth(v) - 1.0f) * c) * 0.5f;
      return ((Fourth(v) + 1.0f) * c) * 0.5f + b;
    }
    case Interpolate_EaseInQuint:
      return Fifth(u) * c + b;
    case Interpolate_EaseOutQuint:
      return (Fifth(u - 1.0f) + 1.0f) * c + b;
    case Interpolate_EaseInOutQuint:
      if (h < 1.0f) return (Fifth(h) * c) * 0.5f + b;
      return ((Fifth(h - 2.0f) + 2.0f) * c) * 0.5f + b;
    case Interpolate_EaseOutInQuint:
      return ((Fifth(h - 1.0f) + 1.0f) * c) * 0.5f + b;
    case Interpolate_EaseInSine:
      return (1.0f - Cos(u * kHalfPi)) * c + b;
    case Interpolate_EaseOutSine:
      return Sin(u * kHalfPi) * c + b;
    case Interpolate_EaseInOutSine:
      // The cosine falls from 1 to -1, so the bracket runs from 0 to -2 and the halved result from
      // 0 to c.
      return b - ((Cos(u * kPi) - 1.0f) * c) * 0.5f;
    case Interpolate_EaseOutInSine:
      if (h < 1.0f) return (Sin(h * kHalfPi) * c) * 0.5f + b;
      // At h = 1 the cosine is 1 and the result b + 0.5c, where the sine half ended; near h = 2 it
      // approaches b + c.
      return b - ((Cos((h - 1.0f) * kHalfPi) - 2.0f) * c) * 0.5f;
    case Interpolate_EaseInExpo:
      // The power never reaches zero: at u = 0 it is 2^-10, which would start the curve c / 1024
      // away from b.
      if (t == 0.0f) return b;
      return Pow2((u - 1.0f) * 10.0f) * c + b;
    case Interpolate_EaseOutExpo:
      // Without this the curve would stop at 1023/1024 of the change.
      if (t == d) return b + c;
      return (1.0f - Pow2(u * -10.0f)) * c + b;
    case Interpolate_EaseInOutExpo:
      if (t == 0.0f) return b;
      if (t == d) return b + c;
      if (h < 1.0f) return (Pow2((h - 1.0f) * 10.0f) * c) * 0.5f + b;
      return ((2.0f - Pow2((h - 1.0f) * -10.0f)) * c) * 0.5f + b;
    case Interpolate_EaseOutInExpo:
      if (t == 0.0f) return b;
      if (t == d) return b + c;
      if (h < 1.0f) return ((1.0f - Pow2(h * -10.0f)) * c) * 0.5f + b;
      return ((Pow2((h - 2.0f) * 10.0f) + 1.0f) * c) * 0.5f + b;
    case Interpolate_EaseInCirc:
      // The root is real only while u lies between -1 and 1, so t has to stay within the duration.
      return b - (Sqrt(1.0f - u * u) - 1.0f) * c;
    case Interpolate_EaseOutCirc: {
      const float v = u - 1.0f;
      return Sqrt(1.0f - v * v) * c + b;
    }
    case Interpolate_EaseInOutCirc: {
      if (h < 1.0f) return b - ((Sqrt(1.0f - h * h) - 1.0f) * c) * 0.5f;
      const float v = h - 2.0f;
      return ((Sqrt(1.0f - v * v) + 1.0f) * c) * 0.5f + b;
    }
    case Interpolate_EaseOutInCirc: {
      const float v = h - 1.0f;
      if (h < 1.0f) return (Sqrt(1.0f - v * v) * c) * 0.5f + b;
      return ((2.0f - Sqrt(1.0f - v * v)) * c) * 0.5f + b;
    }
    case Interpolate_EaseInElastic: {
      if (t == 0.0f) return b;
      // The end is returned exactly rather than left to the rounded sine and constants.
      if (u == 1.0f) return b + c;
      const float p = d * 0.30000001192092896f;
      // s is a quarter of the period p. It shifts the sine so that it is -1 at v = 0, which brings
      // the swing to b + c as the time runs out.
      const float s = p * 0.25f;
      const float v = u - 1.0f;
      return b - (Pow2(v * 10.0f) * Sin(((v * d - s) / p) * kTwoPi)) * c;
    }
    case Interpolate_EaseOutElastic: {
      if (t == 0.0f) return b;
      if (u == 1.0f) return b + c;
      const float p = d * 0.30000001192092896f;
      const float s = p * 0.25f;
      // At u = 0 the sine is -1 and the power 1, so the sum starts from 0; the swings then fade as
      // the power shrinks.
      return (Pow2(u * -10.0f) * Sin(((u * d - s) / p) * kTwoPi) + 1.0f) * c + b;
    }
    case Interpolate_EaseInOutElastic: {
      if (t == 0.0f) return b;
      // h is twice u, so the end of the duration is at 2 here.
      if (h == 2.0f) return b + c;
      const float p = d * 0.45000001788139343f;
      const float s = p * 0.25f;
      // v is 0 at the midpoint, where the sine is -1 and both halves give b + 0.5c.
      const float v = h - 1.0f;
      if (h < 1.0f) return b - ((Pow2(v * 10.0f) * Sin(((v * d - s) / p) * kTwoPi)) * c) * 0.5f;
      return ((Pow2(v * -10.0f) * Sin(((v * d - s) / p) * kTwoPi)) * 0.5f + 1.0f) * c + b;
    }
    case Interpolate_EaseOutInElastic: {
      if (t == 0.0f) return b;
      if (h == 2.0f) return b + c;
      const float p = d * 0.45000001788139343f;
      const float s = p * 0.25f;
      // Both halves share one wave and differ only in its strength, which fades towards the
      // midpoint and grows again after it.
      const float k = Sin(((h * d - s) / p) * kTwoPi);
      if (h < 1.0f) return ((Pow2(h * -10.0f) * k) * c + c) * 0.5f + b;
      return ((Pow2((h - 2.0f) * 10.0f) * k) * c + c) * 0.5f + b;
    }
    case Interpolate_EaseInBack:
      // Dips below the start before rising: at u = 0.5 the factor is (1.35079 - 1.70158) * 0.25,
      // about -0.088.
      return (((u * kBackPlusOne - kBack) * u) * u) * c + b;
    case Interpolate_EaseOutBack: {
      const float v = u - 1.0f;
      return (((v * kBackPlusOne + kBack) * v) * v + 1.0f) * c + b;
    }
    case Interpolate_EaseInOutBack: {
      if (h < 1.0f) return ((((h * kBackInOutPlusOne - kBackInOut) * h) * h) * c) * 0.5f + b;
      const float v = h - 2.0f;
      return ((((v * kBackInOutPlusOne + kBackInOut) * v) * v + 2.0f) * c) * 0.5f + b;
    }
    case Interpolate_EaseOutInBack: {
      const float v = h - 1.0f;
      if (h < 1.0f) return ((((v * kBackInOutPlusOne + kBackInOut) * v) * v + 1.0f) * c) * 0.5f + b;
      return ((((v * kBackInOutPlusOne - kBackInOut) * v) * v + 1.0f) * c) * 0.5f + b;
    }
    case Interpolate_EaseInBounce:
      return BounceIn(t, b, c, d);
    case Interpolate_EaseOutBounce:
      return BounceOut(t, b, c, d);
    case Interpolate_EaseInOutBounce:
      // Each half runs a whole bounce at double speed and halves its result. The start passed in
      // is 0 because b must be added after the halving, or it would be halved too.
      if (t < d * 0.5f) return BounceIn(t * 2.0f, 0.0f, c, d) * 0.5f + b;
      // t * 2 - d restarts the time at 0 for the second half, and adding c before halving makes it
      // run from 0.5c to c.
      return (BounceOut(t * 2.0f - d, 0.0f, c, d) + c) * 0.5f + b;
    case Interpolate_EaseOutInBounce:
      if (t < d * 0.5f) return BounceOut(t * 2.0f, 0.0f, c, d) * 0.5f + b;
      return (BounceIn(t * 2.0f - d, 0.0f, c, d) + c) * 0.5f + b;
    default:  // Interpolate_Linear, and every kind outside the table
      return u * c + b;
  }
}

// Reads a 16.16 word: 0x8000 becomes 0.5. A float holds 24 significant bits, so larger words lose
// their lowest bits.
float ToFloat(int32_t word) { return static_cast<float>(word) * (1.0f / 65536.0f); }

}  // namespace

// Start, change and result are 16.16 words. Time and duration only need to share a scale, as the
// curves depend on their ratio. The caller owns result and gets the same pointer back.
int32_t* EvaluateEasing(int32_t* result, int32_t t, int32_t b, int32_t c, int32_t d, int32_t kind) {
  const float value = Ease(ToFloat(t), ToFloat(b), ToFloat(c), ToFloat(d), static_cast<uint32_t>(kind));
  *result = ostrim::FixedFromFloat(value).raw();
  return result;
}
