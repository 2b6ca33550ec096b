// Mouse.cpp - the movie's pointer.
#include "tessel7/scene/Mouse.h"

namespace tessel7 {

SwigTypeInfo* Mouse::s_pvSwigType = nullptr;

Mouse::Mouse() = default;
Mouse::~Mouse() = default;

}  // namespace tessel7
