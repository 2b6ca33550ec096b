// RectProperty.cpp - firing the change event of a RectProperty.
#include "tessel7/scene/RectProperty.h"

RectProperty::~RectProperty() = default;

void RectProperty::FireChanged() {
  changed.Fire(*this);
}
