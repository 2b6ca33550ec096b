// BoolProperty.h - a true-or-false setting ("Visible", ...). Its keyframes hold each value until
// the next key; its change event carries the value.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

class TESSEL7_API BoolProperty : public TypedProperty<BoolBlend, void (*)(bool)> {
 public:
  BoolProperty() = default;
  explicit BoolProperty(const bool& initial) : TypedProperty(initial) {}
  BoolProperty(const BoolProperty&) = default;
  ~BoolProperty() override;
  using TypedProperty::Set;

  void FireChanged() override;
};
