// ILuaEvent.h - the face of an event that scripts see.
// Through it scripts connect and disconnect functions (optionally with a context value, passed to
// the function first) and ask whether the event is firing and how many slots it has. Every
// reference is taken by value and released by the callee.
#pragma once

#include "tessel7/script/LuaObjectRef.h"

namespace ostrim::detail {

class ILuaEvent {
 public:
  virtual ~ILuaEvent() = default;
  // Connecting nil does nothing; a value that is not a function gives a slot that counts and does
  // nothing. A function already connected with the same context is not connected again.
  virtual void connect(LuaObjectRef function, LuaObjectRef context) = 0;
  virtual void connect(LuaObjectRef function) = 0;
  // Removes the slot of that function and context; nothing when there is none.
  virtual void disconnect(LuaObjectRef function, LuaObjectRef context) = 0;
  virtual void disconnect(LuaObjectRef function) = 0;
  // The number of live slots of every kind.
  virtual int GetConnectedCount() = 0;
  // True while the event fires.
  virtual bool IsCalling() = 0;
};

}  // namespace ostrim::detail
