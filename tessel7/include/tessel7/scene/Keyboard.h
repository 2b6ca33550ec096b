// Keyboard.h - the movie's keyboard as scripts see it (the global "Keyboard" of every scene): two
// events, fired with the key record before the key reaches the focused object.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/Key.h"
#include "tessel7/script/event.h"

namespace tessel7 {

class TESSEL7_API Keyboard {
 public:
  using KeyEvent = ostrim::event<void (*)(Key&)>;

  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  KeyEvent onKeyDown;
  KeyEvent onKeyUp;

  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7
