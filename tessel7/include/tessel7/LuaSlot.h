// LuaSlot.h - an event slot that calls a script function.
// Holds the function and an optional context value (passed first). Invoking pushes the function,
// the context, then each event argument through LuaArgument, and calls through LuaProtectedCall
// (errors go to the state's error handler; the completion callback follows). A slot whose function
// is gone (the state was closed) does nothing, and so does a slot fired on a thread other than the
// one that owns its state. Slots of events that return a value ask for one result and read it
// through LuaResult; a failed call or a dead slot answers R() (false, 0).
// Guard NavigatedOut makes the slot skip its call while the state is navigated out
// (LuaContext::IsNavigatedOut): the timer's elapse and the nodes' key events use it.
#pragma once

#include <type_traits>

#include <lua.hpp>

#include "tessel7/LuaArgument.h"
#include "tessel7/LuaProtectedCall.h"
#include "tessel7/detail/ISlot.h"
#include "tessel7/detail/LuaSlotTarget.h"

namespace ostrim {

enum class LuaSlotGuard { None, NavigatedOut };

template <class Signature, LuaSlotGuard Guard = LuaSlotGuard::None>
class LuaSlot;

template <class R, class... Args, LuaSlotGuard Guard>
class LuaSlot<R (*)(Args...), Guard> : public detail::ISlot<R (*)(Args...)>, public detail::LuaSlotTarget {
 public:
  using Slot = detail::ISlot<R (*)(Args...)>;

  LuaSlot(const LuaObjectRef& function, const LuaObjectRef& context) : LuaSlotTarget(function, context) {}

  R invoke(Args... args) override {
    int pushed = 0;
    LuaContext* context = BeginCall(Guard == LuaSlotGuard::NavigatedOut, sizeof...(Args), &pushed);
    if (!context) return R();
    lua_State* L = context->state;
    ((pushed += LuaArgument<std::decay_t<Args>>::Push(L, args)), ...);
    if constexpr (std::is_void_v<R>) {
      if (LuaProtectedCall(context, pushed, 0) != 0) lua_pop(L, 1);
    } else {
      if (LuaProtectedCall(context, pushed, 1) != 0) {
        lua_pop(L, 1);
        return R();
      }
      const R result = LuaResult<R>::Read(L, -1);
      lua_pop(L, 1);
      return result;
    }
  }

  Slot* clone() const override { return new LuaSlot(Function(), Context()); }
  int kind() const override { return Slot::kLua; }

  bool equals(const Slot& other) const override {
    if (IsNilTarget()) return true;
    if (other.kind() != Slot::kLua) return false;
    const auto* target = dynamic_cast<const LuaSlotTarget*>(&other);
    if (!target) return false;
    return target->IsNilTarget() || SameTarget(*target);
  }
};

}  // namespace ostrim
