// Keyboard.cpp - the movie's keyboard and the key record's script class record.
#include "tessel7/Keyboard.h"

namespace tessel7 {

SwigTypeInfo* Key::s_pvSwigType = nullptr;
SwigTypeInfo* Keyboard::s_pvSwigType = nullptr;

Keyboard::Keyboard() = default;
Keyboard::~Keyboard() = default;

}  // namespace tessel7
