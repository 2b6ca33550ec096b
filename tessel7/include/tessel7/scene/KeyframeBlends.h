// KeyframeBlends.h - how each kind of keyframe track blends two values and reads one.
// A blend names its value type, computes the value `step` frames into a blend of `duration`
// frames (both 64-bit, so spans between far-apart keyframes never wrap), and reads a value from a
// scene-file attribute. Booleans, enumerations and strings hold the start value; integers and
// colour bytes blend linearly, truncating toward 0 and ignoring the easing kind; fixed-point words
// (and the words of sizes, vectors and rectangles) follow the easing curve; whole-number
// rectangles follow it on their 16.16 form and keep the integer part. Products never overflow:
// linear blends multiply in 64 bits, and a change too large for one 32-bit word is eased as a
// fraction and scaled in 64 bits.
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Color.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/Rect.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/foundation/Size.h"
#include "tessel7/foundation/Vector2.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/scene/IDeserializerNode.h"

namespace keyframe_blend {

// start + ((end - start) * step) / duration; `end` for a duration of 0.
TESSEL7_API int32_t Linear(int64_t step, int64_t duration, int32_t start, int32_t end);
// One word along the easing curve.
TESSEL7_API int32_t EaseWord(int64_t step, int64_t duration, int32_t start, int32_t end, int32_t kind);
// One whole number along the easing curve on its 16.16 form, rounded toward minus infinity.
TESSEL7_API int32_t EaseInteger(int64_t step, int64_t duration, int32_t start, int32_t end, int32_t kind);

}  // namespace keyframe_blend

struct BoolBlend {
  using Value = bool;
  static bool Interpolate(int64_t, int64_t, bool start, bool, int32_t) { return start; }
  static bool Read(IDeserializerNode& node, uint32_t hash, bool& value) { return node.GetBool(hash, value); }
};

struct IntBlend {
  using Value = int32_t;
  static int32_t Interpolate(int64_t step, int64_t duration, int32_t start, int32_t end, int32_t) {
    return keyframe_blend::Linear(step, duration, start, end);
  }
  static bool Read(IDeserializerNode& node, uint32_t hash, int32_t& value) { return node.GetInt(hash, value); }
};

struct EnumBlend {
  using Value = int32_t;
  static int32_t Interpolate(int64_t, int64_t, int32_t start, int32_t, int32_t) { return start; }
  static bool Read(IDeserializerNode& node, uint32_t hash, int32_t& value) { return node.GetInt(hash, value); }
};

struct FixedBlend {
  using Value = ostrim::fixed;
  static ostrim::fixed Interpolate(int64_t step, int64_t duration, ostrim::fixed start, ostrim::fixed end,
                                   int32_t kind) {
    return ostrim::fixed::FromRaw(keyframe_blend::EaseWord(step, duration, start.raw(), end.raw(), kind));
  }
  static bool Read(IDeserializerNode& node, uint32_t hash, ostrim::fixed& value) {
    int32_t raw;
    if (!node.GetInt(hash, raw)) return false;
    value = ostrim::fixed::FromRaw(raw);
    return true;
  }
};

struct StringBlend {
  using Value = Bstrlib::BString;
  static Bstrlib::BString Interpolate(int64_t, int64_t, const Bstrlib::BString& start, const Bstrlib::BString&,
                                      int32_t) {
    return start;
  }
  static bool Read(IDeserializerNode& node, uint32_t hash, Bstrlib::BString& value) {
    return node.GetString(hash, value);
  }
};

struct TESSEL7_API ColorBlend {
  using Value = Color;
  static Color Interpolate(int64_t step, int64_t duration, const Color& start, const Color& end, int32_t kind);
  static bool Read(IDeserializerNode& node, uint32_t hash, Color& value) { return node.GetColor(hash, value); }
};

struct TESSEL7_API SizeBlend {
  using Value = Size;
  static Size Interpolate(int64_t step, int64_t duration, const Size& start, const Size& end, int32_t kind);
  static bool Read(IDeserializerNode& node, uint32_t hash, Size& value) { return node.GetSize(hash, value); }
};

struct TESSEL7_API Vector2Blend {
  using Value = Vector2;
  static Vector2 Interpolate(int64_t step, int64_t duration, const Vector2& start, const Vector2& end, int32_t kind);
  static bool Read(IDeserializerNode& node, uint32_t hash, Vector2& value) { return node.GetVector2(hash, value); }
};

struct TESSEL7_API Vector3Blend {
  using Value = Vector3;
  static Vector3 Interpolate(int64_t step, int64_t duration, const Vector3& start, const Vector3& end, int32_t kind);
  static bool Read(IDeserializerNode& node, uint32_t hash, Vector3& value) { return node.GetVector3(hash, value); }
};

struct TESSEL7_API RectFBlend {
  using Value = RectF;
  static RectF Interpolate(int64_t step, int64_t duration, const RectF& start, const RectF& end, int32_t kind);
  static bool Read(IDeserializerNode& node, uint32_t hash, RectF& value) { return node.GetRectF(hash, value); }
};

struct TESSEL7_API RectBlend {
  using Value = tessel7::Rect;
  static tessel7::Rect Interpolate(int64_t step, int64_t duration, const tessel7::Rect& start,
                                   const tessel7::Rect& end, int32_t kind);
  static bool Read(IDeserializerNode& node, uint32_t hash, tessel7::Rect& value) { return node.GetRect(hash, value); }
};
