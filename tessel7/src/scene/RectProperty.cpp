// RectProperty.cpp - firing the change event of a RectProperty.
#include "tessel7/RectProperty.h"

RectProperty::~RectProperty() = default;

void RectProperty::FireChanged() {
  changed.Fire(*this);
}
