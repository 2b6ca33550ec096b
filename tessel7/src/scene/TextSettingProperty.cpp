// TextSettingProperty.cpp - setting the text of a property that never animates.
#include "tessel7/scene/TextSettingProperty.h"

TextSettingProperty::~TextSettingProperty() = default;

void TextSettingProperty::Set(const Bstrlib::BString& text) {
  if (text == value) return;
  value = text;
  changed.Fire(value);
}
