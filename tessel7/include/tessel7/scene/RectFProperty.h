// RectFProperty.h - a 16.16 rectangle (x, y, width, height: "Viewport", "UV" ...). Keyframes and
// interpolations ease each word; its change event carries the property (scripts receive it as a
// RectFProperty).
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"
#include "tessel7/script/out_param.h"

struct SwigTypeInfo;

class TESSEL7_API RectFProperty : public TypedProperty<RectFBlend, void (*)(RectFProperty&)> {
 public:
  RectFProperty() = default;
  explicit RectFProperty(const RectF& initial) : TypedProperty(initial) {}
  RectFProperty(const RectFProperty&) = default;
  ~RectFProperty() override;
  using TypedProperty::Set;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  void FireChanged() override;
};

// The record of the script class of a rectangle variable handed to handlers
// ("out_paramRectFProperty"), one per process.
template <>
TESSEL7_API SwigTypeInfo* out_param<RectFProperty>::s_pvSwigType;
