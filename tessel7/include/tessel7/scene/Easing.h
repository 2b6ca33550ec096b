// Easing.h - the easing curves of property animations and keyframe blends.
// EvaluateEasing computes one in-between value from 16.16 words: t the elapsed time, b the start
// value, c the change (end - start) and d the duration. The curves are computed in single
// precision (pow, sin, cos and sqrt in double precision, rounded back), with pi taken as 3.14159,
// and the result comes back through FixedFromFloat. Since every curve is linear in b and c, values
// may be given in any raw units and come back in the same units; and only the ratio of t to d
// matters, so times may be given in any common unit.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"

// The easing kinds, as scripts name them.
enum Interpolate : int32_t {
  Interpolate_Linear = 0,
  Interpolate_EaseInQuad,
  Interpolate_EaseOutQuad,
  Interpolate_EaseInOutQuad,
  Interpolate_EaseOutInQuad,
  Interpolate_EaseInCubic,
  Interpolate_EaseOutCubic,
  Interpolate_EaseInOutCubic,
  Interpolate_EaseOutInCubic,
  Interpolate_EaseInQuart,
  Interpolate_EaseOutQuart,
  Interpolate_EaseInOutQuart,
  Interpolate_EaseOutInQuart,
  Interpolate_EaseInQuint,
  Interpolate_EaseOutQuint,
  Interpolate_EaseInOutQuint,
  Interpolate_EaseOutInQuint,
  Interpolate_EaseInSine,
  Interpolate_EaseOutSine,
  Interpolate_EaseInOutSine,
  Interpolate_EaseOutInSine,
  Interpolate_EaseInExpo,
  Interpolate_EaseOutExpo,
  Interpolate_EaseInOutExpo,
  Interpolate_EaseOutInExpo,
  Interpolate_EaseInCirc,
  Interpolate_EaseOutCirc,
  Interpolate_EaseInOutCirc,
  Interpolate_EaseOutInCirc,
  Interpolate_EaseInElastic,
  Interpolate_EaseOutElastic,
  Interpolate_EaseInOutElastic,
  Interpolate_EaseOutInElastic,
  Interpolate_EaseInBack,
  Interpolate_EaseOutBack,
  Interpolate_EaseInOutBack,
  Interpolate_EaseOutInBack,
  Interpolate_EaseInBounce,
  Interpolate_EaseOutBounce,
  Interpolate_EaseInOutBounce,
  Interpolate_EaseOutInBounce,
};

constexpr int32_t kEasingKindCount = 41;

// Stores the eased value through `result` and returns it. A kind outside 0 to 40 (a negative one
// too) is linear. A duration of 0 gives no meaningful value.
TESSEL7_API int32_t* EvaluateEasing(int32_t* result, int32_t t, int32_t b, int32_t c, int32_t d, int32_t kind);
