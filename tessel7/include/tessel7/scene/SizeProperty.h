// SizeProperty.h - a width and height in 16.16 ("Size"). Keyframes and interpolations ease each
// word; its change event carries the property (scripts receive it as their "Size" object).
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

struct SwigTypeInfo;

class TESSEL7_API SizeProperty : public TypedProperty<SizeBlend, void (*)(SizeProperty&)> {
 public:
  SizeProperty() = default;
  explicit SizeProperty(const Size& initial) : TypedProperty(initial) {}
  SizeProperty(const SizeProperty&) = default;
  ~SizeProperty() override;
  using TypedProperty::Set;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  void FireChanged() override;
};
