// RectFProperty.cpp - firing the change event of a RectFProperty.
#include "tessel7/scene/RectFProperty.h"

SwigTypeInfo* RectFProperty::s_pvSwigType = nullptr;

template <>
SwigTypeInfo* out_param<RectFProperty>::s_pvSwigType = nullptr;

RectFProperty::~RectFProperty() = default;

void RectFProperty::FireChanged() {
  changed.Fire(*this);
}
