// EnumProperty.cpp - the choices of an enumerated setting and its change event.
#include "tessel7/EnumProperty.h"

EnumProperty::~EnumProperty() = default;

void EnumProperty::SetChoices(const EnumChoice* table, size_t count) {
  m_choices.clear();
  for (size_t i = 0; i < count; ++i) m_choices[table[i].value] = table[i].name != nullptr ? table[i].name : u"";
}

void EnumProperty::FireChanged() { changed.Fire(value); }
