// Key.cpp - the key record.
#include "tessel7/scene/Key.h"

namespace tessel7 {

SwigTypeInfo* Key::s_pvSwigType = nullptr;

Key::Key(int32_t code) : Code(code) {
  const char16_t unit = static_cast<char16_t>(code);
  Char = Bstrlib::BString(&unit, 1);
}

}  // namespace tessel7
