// Key.h - one key press or release as the movie's keyboard reports it to scripts: the key code (the
// values of the script constants KeyCode_...), the character of the key as a string, and whether
// the key is auto-repeating. Handlers receive the record borrowed and valid only while they run
// (the record lives on the stack of the code that reports the key).
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/script/LuaArgument.h"

struct SwigTypeInfo;

namespace tessel7 {

struct TESSEL7_API Key {
  Key() = default;
  // Code `code`, Char the one-unit string whose unit is the code (its low 16 bits), not repeating.
  explicit Key(int32_t code);

  int32_t Code = 0;
  Bstrlib::BString Char;
  bool Repeat = false;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7

namespace ostrim {

template <>
struct LuaArgument<tessel7::Key> {
  static constexpr bool kCallScoped = true;
  static int Push(lua_State* L, const tessel7::Key& key) { return detail::PushBorrowed(L, &key); }
};

}  // namespace ostrim
