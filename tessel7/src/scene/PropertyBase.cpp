// PropertyBase.cpp - the property interface.
#include "tessel7/PropertyBase.h"

PropertyBase::~PropertyBase() = default;
