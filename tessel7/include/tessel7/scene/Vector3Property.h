// Vector3Property.h - a three-component 16.16 setting ("Position", "Scale" ...). Keyframes and
// interpolations ease each word; its change event carries the property.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

struct SwigTypeInfo;

class TESSEL7_API Vector3Property : public TypedProperty<Vector3Blend, void (*)(Vector3Property&)> {
 public:
  Vector3Property() = default;
  explicit Vector3Property(const Vector3& initial) : TypedProperty(initial) {}
  Vector3Property(const Vector3Property&) = default;
  ~Vector3Property() override;
  using TypedProperty::Set;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  void FireChanged() override;
};
