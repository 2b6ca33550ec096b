// EnumProperty.cpp - the choices of an enumerated setting and its change event.
#include "tessel7/scene/EnumProperty.h"

// Holds a table of named values that Choices copies into a map, and passes the current value to
// the change event.
EnumProperty::~EnumProperty() = default;

void EnumProperty::SetChoices(const EnumChoice* table, size_t count) {
  // Only the pointer is kept, so the table must outlive its use here.
  m_choices = table;
  m_choiceCount = table != nullptr ? count : 0;
}

std::map<int32_t, std::u16string> EnumProperty::Choices() const {
  std::map<int32_t, std::u16string> choices;
  // A repeated value keeps its last name.
  for (size_t i = 0; i < m_choiceCount; ++i)
    choices[m_choices[i].value] = m_choices[i].name != nullptr ? m_choices[i].name : u"";
  return choices;
}

void EnumProperty::FireChanged() { changed.Fire(value); }
