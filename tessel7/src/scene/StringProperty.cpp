// StringProperty.cpp - firing the change event of a StringProperty.
#include "tessel7/scene/StringProperty.h"

StringProperty::~StringProperty() = default;

void StringProperty::FireChanged() {
  changed.Fire(value);
}
