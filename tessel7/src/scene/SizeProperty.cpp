// SizeProperty.cpp - firing the change event of a SizeProperty.
#include "tessel7/scene/SizeProperty.h"

SwigTypeInfo* SizeProperty::s_pvSwigType = nullptr;

SizeProperty::~SizeProperty() = default;

void SizeProperty::FireChanged() {
  changed.Fire(*this);
}
