// ColorProperty.h - a colour setting (red, green, blue, alpha bytes; "255, 128, 0, 255" in XML).
// Keyframes and interpolations blend each byte linearly; its change event carries the colour, which
// scripts do not receive.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

// Scripts do not receive this event's argument: a script slot gets only its own context value.
template <>
struct ostrim::LuaArgument<Color> {
  static int Push(lua_State*, const Color&) { return 0; }
};

class TESSEL7_API ColorProperty : public TypedProperty<ColorBlend, void (*)(const Color&)> {
 public:
  ColorProperty() = default;
  explicit ColorProperty(const Color& initial) : TypedProperty(initial) {}
  ColorProperty(const ColorProperty&) = default;
  ~ColorProperty() override;
  using TypedProperty::Set;

  void FireChanged() override;
};

