// ColorProperty.cpp - firing the change event of a ColorProperty.
#include "tessel7/scene/ColorProperty.h"

ColorProperty::~ColorProperty() = default;

void ColorProperty::FireChanged() {
  changed.Fire(value);
}
