// Keyboard.cpp - the movie's keyboard.
#include "tessel7/scene/Keyboard.h"

namespace tessel7 {

SwigTypeInfo* Keyboard::s_pvSwigType = nullptr;

Keyboard::Keyboard() = default;
Keyboard::~Keyboard() = default;

}  // namespace tessel7
