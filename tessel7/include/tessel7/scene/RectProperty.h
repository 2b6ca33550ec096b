// RectProperty.h - a rectangle of whole numbers. Keyframes and interpolations ease each number on
// its 16.16 form and keep the integer part; its change event carries the property, which scripts do
// not receive.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

class RectProperty;

// Scripts do not receive this event's argument: a script slot gets only its own context value.
template <>
struct ostrim::LuaArgument<RectProperty> {
  static int Push(lua_State*, const RectProperty&) { return 0; }
};

class TESSEL7_API RectProperty : public TypedProperty<RectBlend, void (*)(RectProperty&)> {
 public:
  RectProperty() = default;
  explicit RectProperty(const tessel7::Rect& initial) : TypedProperty(initial) {}
  RectProperty(const RectProperty&) = default;
  ~RectProperty() override;
  using TypedProperty::Set;

  void FireChanged() override;
};

