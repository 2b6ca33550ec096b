// FixedProperty.cpp - firing the change event of a FixedProperty.
#include "tessel7/scene/FixedProperty.h"

SwigTypeInfo* FixedProperty::s_pvSwigType = nullptr;

FixedProperty::~FixedProperty() = default;

void FixedProperty::FireChanged() {
  const int32_t raw = value.raw();
  changed.Fire(raw);
}
