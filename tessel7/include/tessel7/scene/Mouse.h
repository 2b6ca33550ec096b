// Mouse.h - the movie's pointer as scripts see it (the global "Mouse" of every scene): four events,
// fired with the button state (0 move, 1 down, 2 up) and the point, and the last position, which
// the movie stores before it fires. Scripts receive only the button state and read the position
// from "x" and "y".
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaArgument.h"

namespace tessel7 {

// A pointer position in screen pixels.
struct MousePoint {
  int32_t x = 0;
  int32_t y = 0;
};

class TESSEL7_API Mouse {
 public:
  using ButtonEvent = ostrim::event<void (*)(int, MousePoint)>;

  Mouse();
  ~Mouse();
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  int GetX() const { return x; }
  int GetY() const { return y; }

  // Built in this order and destroyed in the reverse one.
  ButtonEvent onDown;
  ButtonEvent onUp;
  ButtonEvent onDoubleClick;
  ButtonEvent onMove;
  int32_t x = 0;
  int32_t y = 0;

  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7

namespace ostrim {

// Scripts read the position from the mouse itself.
template <>
struct LuaArgument<tessel7::MousePoint> {
  static constexpr bool kPassed = false;
  static int Push(lua_State*, const tessel7::MousePoint&) { return 0; }
};

}  // namespace ostrim
