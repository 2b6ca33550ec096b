// StringProperty.cpp - firing the change event of a StringProperty.
#include "tessel7/StringProperty.h"

StringProperty::~StringProperty() = default;

void StringProperty::FireChanged() {
  changed.Fire(value);
}
