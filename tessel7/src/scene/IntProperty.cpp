// IntProperty.cpp - firing the change event of a IntProperty.
#include "tessel7/scene/IntProperty.h"

IntProperty::~IntProperty() = default;

void IntProperty::FireChanged() {
  changed.Fire(value);
}
