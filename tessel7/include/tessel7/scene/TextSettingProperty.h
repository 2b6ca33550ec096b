// TextSettingProperty.h - a text setting that never animates: the base of the file-path and
// script properties. Set fires the change event (which carries the text) only when the text
// differs; there are no keyframes, and updates do nothing.
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/PropertyBase.h"
#include "tessel7/script/event.h"

class TESSEL7_API TextSettingProperty : public PropertyBase {
 public:
  using ChangedEvent = ostrim::event<void (*)(const Bstrlib::BString&)>;

  TextSettingProperty() = default;
  // Copies the text; the copy has no connections.
  TextSettingProperty(const TextSettingProperty& other) : PropertyBase(other), value(other.value) {}
  ~TextSettingProperty() override;

  const Bstrlib::BString& Get() const { return value; }
  void Set(const Bstrlib::BString& text);
  void Set(const TextSettingProperty& other) { Set(other.value); }

  bool IsAnimated() const override { return false; }
  void SetAnimationCounter(int32_t*) override {}
  void Update(tessel7::UpdateContext&, int32_t) override {}

  ChangedEvent changed;
  Bstrlib::BString value;
};
