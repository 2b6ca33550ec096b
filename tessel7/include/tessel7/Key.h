// Key.h - one key press or release as the movie's keyboard reports it to scripts: the key code (the
// values of the script constants KeyCode_...), the character of the key as a string, and whether
// the key is auto-repeating.
#pragma once

#include <cstdint>

#include "tessel7/BString.h"
#include "tessel7/Export.h"

struct SwigTypeInfo;

namespace tessel7 {

struct TESSEL7_API Key {
  int32_t Code = 0;
  Bstrlib::BString Char;
  bool Repeat = false;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7
