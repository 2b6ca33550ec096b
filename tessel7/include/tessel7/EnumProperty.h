// EnumProperty.h - a setting that takes one of a few named numbers ("Initial Play State": 0
// "Stop", 1 "Play"). Only the number is loaded and animated: keyframes hold each value until the
// next key. The owner copies in its table of choices; the change event carries the number, with the
// event type of IntProperty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "tessel7/Export.h"
#include "tessel7/KeyframeBlends.h"
#include "tessel7/TypedProperty.h"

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

  // Replaces the choices with the owner's table.
  void SetChoices(const EnumChoice* table, size_t count);
  // Value to name, in ascending value order.
  const std::map<int32_t, std::u16string>& Choices() const { return m_choices; }

  void FireChanged() override;

 private:
  std::map<int32_t, std::u16string> m_choices;
};
