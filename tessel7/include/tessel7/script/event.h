// event.h - the notifications engine objects give to each other and to scripts.
// ostrim::event<void (*)(const char16_t*), 0> is a basic_event (its slot list, firing and engine
// slots) with the script face ILuaEvent: scripts connect their functions with an optional context
// value, each kept as a ScriptSlot. The integer only tells instances of one signature apart.
#pragma once

#include <mutex>
#include <new>

#include <lua.hpp>

#include "tessel7/foundation/basic_event.h"
#include "tessel7/script/detail/ILuaEvent.h"
#include "tessel7/script/LuaSlot.h"

namespace ostrim {

template <class Signature, int Tag = 0, class ScriptSlot = LuaSlot<Signature>>
class event;

template <class R, class... Args, int Tag, class ScriptSlot>
class event<R (*)(Args...), Tag, ScriptSlot> : public basic_event<R (*)(Args...)>, public detail::ILuaEvent {
  using Core = basic_event<R (*)(Args...)>;

 public:
  using typename Core::Signature;
  using typename Core::Slot;

  event() = default;
  // An event that may be fired and changed from several threads.
  explicit event(std::recursive_mutex* lock) : Core(lock) {}
  // Holds a clone of every live slot of `other`, in order; not its connection-count callback.
  event(const event& other) : Core(other), ILuaEvent() {}
  event& operator=(const event&) = delete;

  Slot* clone() const override { return new event(*this); }

  // The script face.
  void connect(LuaObjectRef function, LuaObjectRef context) override {
    const LuaObjectProxy* proxy = function.GetProxy();
    if (!proxy || proxy->type == LUA_TNIL) return;
    const bool isFunction = proxy->type == LUA_TFUNCTION;
    std::unique_ptr<Slot> slot(new (std::nothrow)
                                   ScriptSlot(isFunction ? function : LuaObjectRef(), isFunction ? context : LuaObjectRef()));
    if (!slot) return;
    try {
      if (this->Connect(slot.get())) slot.release();
    } catch (const std::bad_alloc&) {
    }
  }
  void connect(LuaObjectRef function) override { connect(function, LuaObjectRef()); }
  void disconnect(LuaObjectRef function, LuaObjectRef context) override {
    const LuaObjectProxy* proxy = function.GetProxy();
    const bool isFunction = proxy && proxy->type == LUA_TFUNCTION;
    this->DisconnectSlot(ScriptSlot(isFunction ? function : LuaObjectRef(), isFunction ? context : LuaObjectRef()));
  }
  void disconnect(LuaObjectRef function) override { disconnect(function, LuaObjectRef()); }
  int GetConnectedCount() override { return this->ConnectedCount(); }
  bool IsCalling() override { return this->Calling(); }
};

}  // namespace ostrim
