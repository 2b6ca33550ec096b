// KeyframeBlends.cpp - linear and eased blends of keyframe values, in 64-bit arithmetic.
#include "tessel7/scene/KeyframeBlends.h"

#include <limits>

#include "tessel7/scene/Easing.h"

namespace keyframe_blend {
namespace {

// Works out the value between two keyframes, member by member for the compound types. Colours go
// through Linear, the fixed-point types through EaseFixed to EaseWord, and Rect through
// EaseInteger. Both eased paths first fit the time into 32 bits, then give start and change to
// EvaluateEasing; where those do not fit, they scale the 64-bit change by an eased fraction
// instead.
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();

bool Fits32(int64_t v) { return v >= kMin32 && v <= kMax32; }
// Going through unsigned keeps the low 32 bits: 2147483648 becomes -2147483648.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The curve depends only on the ratio of step to duration, and scaling both by a power of two
// changes no float result; so they are passed as they are (rather than as 16.16 frames, which
// would wrap past 32767 frames), halved together only when they don't fit in 32 bits.
void TimeWords(int64_t step, int64_t duration, int32_t& t, int32_t& d) {
  // Halving both keeps the ratio: 3000000000 of 4000000000 becomes 1500000000 of 2000000000.
  while (!Fits32(step) || !Fits32(duration)) {
    step /= 2;
    duration /= 2;
  }
  t = static_cast<int32_t>(step);
  d = static_cast<int32_t>(duration);
}

// The eased fraction of the way, 16.16 (1.0 at the end; beyond it or below 0 where curves
// overshoot).
int64_t EasedFraction(int32_t t, int32_t d, int32_t kind) {
  int32_t fraction;
  EvaluateEasing(&fraction, t, 0, 0x10000, d, kind);
  return fraction;
}

}  // namespace

int32_t Linear(int64_t step, int64_t duration, int32_t start, int32_t end) {
  // Guards the division below; a blend without length is already at its end.
  if (duration == 0) return end;
  const int64_t change = static_cast<int64_t>(end) - start;
  // Multiplying first keeps the fraction that dividing first would lose. The division rounds
  // towards zero: a third of the way from 0 to 10 gives 3, and from 10 to 0 gives 7.
  return Wrap32(start + change * step / duration);
}

int32_t EaseWord(int64_t step, int64_t duration, int32_t start, int32_t end, int32_t kind) {
  int32_t t, d;
  TimeWords(step, duration, t, d);
  const int64_t change = static_cast<int64_t>(end) - start;
  if (Fits32(change)) {
    int32_t result;
    EvaluateEasing(&result, t, start, static_cast<int32_t>(change), d, kind);
    return result;
  }
  // Reached when the change needs more than 32 bits, as from -2000000000 to 2000000000: half way,
  // 4000000000 * 0x8000 >> 16 is 2000000000, which gives 0.
  return Wrap32(start + ((change * EasedFraction(t, d, kind)) >> 16));
}

int32_t EaseInteger(int64_t step, int64_t duration, int32_t start, int32_t end, int32_t kind) {
  int32_t t, d;
  TimeWords(step, duration, t, d);
  const int64_t change = static_cast<int64_t>(end) - start;
  const int64_t startWord = static_cast<int64_t>(start) * 65536;
  const int64_t changeWord = change * 65536;
  // As 16.16 words only whole numbers from -32768 to 32767 fit; larger ones take the fraction path
  // below.
  if (Fits32(startWord) && Fits32(changeWord)) {
    int32_t result;
    EvaluateEasing(&result, t, static_cast<int32_t>(startWord), static_cast<int32_t>(changeWord), d, kind);
    // The shift rounds down, not towards zero: -1.5 becomes -2.
    return result >> 16;
  }
  return Wrap32(start + ((change * EasedFraction(t, d, kind)) >> 16));
}

}  // namespace keyframe_blend

using keyframe_blend::EaseWord;

// The curve kind is unnamed because it is ignored: colours blend linearly whatever the keyframe
// asks for.
Color ColorBlend::Interpolate(int64_t step, int64_t duration, const Color& start, const Color& end, int32_t) {
  auto byte = [&](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(keyframe_blend::Linear(step, duration, a, b));
  };
  return Color{byte(start.r, end.r), byte(start.g, end.g), byte(start.b, end.b), byte(start.a, end.a)};
}

namespace {

ostrim::fixed EaseFixed(int64_t step, int64_t duration, ostrim::fixed start, ostrim::fixed end, int32_t kind) {
  return ostrim::fixed::FromRaw(EaseWord(step, duration, start.raw(), end.raw(), kind));
}

}  // namespace

Size SizeBlend::Interpolate(int64_t step, int64_t duration, const Size& start, const Size& end, int32_t kind) {
  return Size{EaseFixed(step, duration, start.width, end.width, kind),
              EaseFixed(step, duration, start.height, end.height, kind)};
}

Vector2 Vector2Blend::Interpolate(int64_t step, int64_t duration, const Vector2& start, const Vector2& end,
                                  int32_t kind) {
  return Vector2{EaseFixed(step, duration, start.x, end.x, kind), EaseFixed(step, duration, start.y, end.y, kind)};
}

Vector3 Vector3Blend::Interpolate(int64_t step, int64_t duration, const Vector3& start, const Vector3& end,
                                  int32_t kind) {
  return Vector3(EaseFixed(step, duration, start.x, end.x, kind), EaseFixed(step, duration, start.y, end.y, kind),
                 EaseFixed(step, duration, start.z, end.z, kind));
}

RectF RectFBlend::Interpolate(int64_t step, int64_t duration, const RectF& start, const RectF& end, int32_t kind) {
  return RectF{EaseFixed(step, duration, start.x, end.x, kind), EaseFixed(step, duration, start.y, end.y, kind),
               EaseFixed(step, duration, start.width, end.width, kind),
               EaseFixed(step, duration, start.height, end.height, kind)};
}

// These members are whole numbers; EaseWord would read a 1 as 1/65536 and leave the rounding in
// the wrong place.
tessel7::Rect RectBlend::Interpolate(int64_t step, int64_t duration, const tessel7::Rect& start,
                                     const tessel7::Rect& end, int32_t kind) {
  using keyframe_blend::EaseInteger;
  return tessel7::Rect{EaseInteger(step, duration, start.x, end.x, kind),
                       EaseInteger(step, duration, start.y, end.y, kind),
                       EaseInteger(step, duration, start.width, end.width, kind),
                       EaseInteger(step, duration, start.height, end.height, kind)};
}
