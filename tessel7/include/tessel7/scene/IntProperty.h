// IntProperty.h - a whole-number setting. Its keyframes blend linearly, truncating; its change
// event carries the number (the event type IntProperty, FixedProperty and EnumProperty share).
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

class TESSEL7_API IntProperty : public TypedProperty<IntBlend, void (*)(const int32_t&)> {
 public:
  IntProperty() = default;
  explicit IntProperty(const int32_t& initial) : TypedProperty(initial) {}
  IntProperty(const IntProperty&) = default;
  ~IntProperty() override;
  using TypedProperty::Set;

  void FireChanged() override;
};
