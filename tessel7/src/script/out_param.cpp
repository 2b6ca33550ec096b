// out_param.cpp - the type records of the engine's out-parameter classes.
#include "tessel7/out_param.h"

template <>
SwigTypeInfo* out_param<bool>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<float>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<Vector3F>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<tessel7::IListItem*>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<tessel7::Node*>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<Vector3>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<RectFProperty>::s_pvSwigType = nullptr;
