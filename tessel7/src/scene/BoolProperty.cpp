// BoolProperty.cpp - firing the change event of a BoolProperty.
#include "tessel7/scene/BoolProperty.h"

BoolProperty::~BoolProperty() = default;

void BoolProperty::FireChanged() {
  changed.Fire(value);
}
