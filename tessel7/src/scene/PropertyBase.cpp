// PropertyBase.cpp - the property interface.
#include "tessel7/scene/PropertyBase.h"

PropertyBase::~PropertyBase() = default;
