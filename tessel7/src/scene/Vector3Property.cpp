// Vector3Property.cpp - firing the change event of a Vector3Property.
#include "tessel7/scene/Vector3Property.h"

SwigTypeInfo* Vector3Property::s_pvSwigType = nullptr;

Vector3Property::~Vector3Property() = default;

void Vector3Property::FireChanged() {
  changed.Fire(*this);
}
