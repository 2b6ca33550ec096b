// Vector2Property.h - a two-component 16.16 setting. Keyframes and interpolations ease each word;
// its change event carries the property.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

struct SwigTypeInfo;

class TESSEL7_API Vector2Property : public TypedProperty<Vector2Blend, void (*)(Vector2Property&)> {
 public:
  Vector2Property() = default;
  explicit Vector2Property(const Vector2& initial) : TypedProperty(initial) {}
  Vector2Property(const Vector2Property&) = default;
  ~Vector2Property() override;
  using TypedProperty::Set;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  void FireChanged() override;
};
