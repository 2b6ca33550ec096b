// FixedProperty.h - a 16.16 setting ("Opacity", "Viewing Angle" ...), written in scene files as its
// raw word (1.5 is 98304). Keyframes and interpolations follow the easing curves; its change event
// carries the raw word, with the event type of IntProperty.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

struct SwigTypeInfo;

class TESSEL7_API FixedProperty : public TypedProperty<FixedBlend, void (*)(const int32_t&)> {
 public:
  FixedProperty() = default;
  explicit FixedProperty(const ostrim::fixed& initial) : TypedProperty(initial) {}
  FixedProperty(const FixedProperty&) = default;
  ~FixedProperty() override;
  using TypedProperty::Set;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  void FireChanged() override;
};
