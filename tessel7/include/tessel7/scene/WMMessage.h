// WMMessage.h - one raw window message as a node's gesture handlers receive it: the window, the
// message number and its two parameters, exactly as the host passed them to the movie.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/script/LuaArgument.h"

struct SwigTypeInfo;

namespace tessel7 {

struct TESSEL7_API WMMessage {
  platform::window::Handle hWnd = nullptr;
  uint32_t msg = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7

namespace ostrim {

// A handler receives the record borrowed, valid only while it runs.
template <>
struct LuaArgument<tessel7::WMMessage> {
  static constexpr bool kCallScoped = true;
  static int Push(lua_State* L, const tessel7::WMMessage& message) { return detail::PushBorrowed(L, &message); }
};

}  // namespace ostrim
