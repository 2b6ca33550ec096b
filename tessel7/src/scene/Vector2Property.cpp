// Vector2Property.cpp - firing the change event of a Vector2Property.
#include "tessel7/scene/Vector2Property.h"

SwigTypeInfo* Vector2Property::s_pvSwigType = nullptr;

Vector2Property::~Vector2Property() = default;

void Vector2Property::FireChanged() {
  changed.Fire(*this);
}
