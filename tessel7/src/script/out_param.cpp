// out_param.cpp - the type records of the out-parameter classes over the engine's own values.
#include "tessel7/script/out_param.h"

template <>
SwigTypeInfo* out_param<bool>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<float>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<Vector3F>::s_pvSwigType = nullptr;
template <>
SwigTypeInfo* out_param<Vector3>::s_pvSwigType = nullptr;
