// ColorProperty.cpp - firing the change event of a ColorProperty.
#include "tessel7/ColorProperty.h"

ColorProperty::~ColorProperty() = default;

void ColorProperty::FireChanged() {
  changed.Fire(value);
}
