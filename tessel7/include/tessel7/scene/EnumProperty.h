// EnumProperty.h - a setting that takes one of a few named numbers ("Initial Play State": 0
// "Stop", 1 "Play"). Only the number is loaded and animated: keyframes hold each value until the
// next key. The table of choices is the owner class's own, made once for the program and shared by
// every property that takes it: a property only points at it. The change event carries the number,
// with the event type of IntProperty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/KeyframeBlends.h"
#include "tessel7/scene/TypedProperty.h"

struct EnumChoice {
  int32_t value;
  const char16_t* name;
};

class TESSEL7_API EnumProperty : public TypedProperty<EnumBlend, void (*)(const int32_t&)> {
 public:
  EnumProperty() = default;
  explicit EnumProperty(int32_t initial) : TypedProperty(initial) {}
  EnumProperty(const EnumProperty&) = default;
  ~EnumProperty() override;
  using TypedProperty::Set;

  // Takes the owner's table of choices, which outlives the property (a table of its class with
  // static storage).
  void SetChoices(const EnumChoice* table, size_t count);
  // Value to name, in ascending value order.
  std::map<int32_t, std::u16string> Choices() const;

  void FireChanged() override;

 private:
  const EnumChoice* m_choices = nullptr;
  size_t m_choiceCount = 0;
};
