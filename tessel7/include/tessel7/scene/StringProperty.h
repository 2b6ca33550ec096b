// StringProperty.h - a text setting. Its keyframes hold each text until the next key; its change
// event carries the text (the event type of the file-path and script properties too).
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

class TESSEL7_API StringProperty : public TypedProperty<StringBlend, void (*)(const Bstrlib::BString&)> {
 public:
  StringProperty() = default;
  explicit StringProperty(const Bstrlib::BString& initial) : TypedProperty(initial) {}
  StringProperty(const StringProperty&) = default;
  ~StringProperty() override;
  using TypedProperty::Set;

  void FireChanged() override;
};
