// LuaSlot.h - an event slot that calls a script function.
// Holds the function and an optional context value (passed first). Invoking calls through
// LuaProtectedCall, which pushes the function, the context, then each event argument through
// LuaArgument inside the protected call (a push that fails is the call's script error; errors go
// to the state's error handler; the completion callback follows). A slot whose function is gone
// (the state was closed) does nothing, and so does a slot fired on a thread other than the one
// that owns its state. Slots of events that return a value ask for one result and read it through
// LuaResult; a failed call or a dead slot answers R() (false, 0). No script error leaves invoke as
// an exception.
// Arguments whose LuaArgument is marked kCallScoped (out-parameters) are valid only during the
// call: when it returns, the objects pushed for them expire with the call's life
// (detail::LuaCallScope).
// Guard NavigatedOut makes the slot skip its call while the state is navigated out
// (LuaContext::IsNavigatedOut): the timer's elapse and the nodes' key events use it.
#pragma once

#include <type_traits>

#include <lua.hpp>

#include "tessel7/foundation/detail/ISlot.h"
#include "tessel7/script/detail/LuaCallScope.h"
#include "tessel7/script/detail/LuaSlotTarget.h"
#include "tessel7/script/LuaArgument.h"
#include "tessel7/script/LuaProtectedCall.h"

namespace ostrim {

namespace detail {
template <class Argument, class = void>
struct IsCallScoped : std::false_type {};
template <class Argument>
struct IsCallScoped<Argument, std::enable_if_t<Argument::kCallScoped>> : std::true_type {};
}  // namespace detail

enum class LuaSlotGuard { None, NavigatedOut };

template <class Signature, LuaSlotGuard Guard = LuaSlotGuard::None>
class LuaSlot;

template <class R, class... Args, LuaSlotGuard Guard>
class LuaSlot<R (*)(Args...), Guard> : public detail::ISlot<R (*)(Args...)>, public detail::LuaSlotTarget {
 public:
  using Slot = detail::ISlot<R (*)(Args...)>;

  LuaSlot(const LuaObjectRef& function, const LuaObjectRef& context) : LuaSlotTarget(function, context) {}

  R invoke(Args... args) override {
    LuaContext* context = CallContext(Guard == LuaSlotGuard::NavigatedOut);
    if (!context) return R();
    lua_State* L = context->state;
    // A scope only where an argument needs one: most events carry none.
    std::conditional_t<(detail::IsCallScoped<LuaArgument<std::decay_t<Args>>>::value || ...), detail::LuaCallScope,
                       NoScope>
        scope(L);
    const auto push = [&](lua_State* state) {
      int pushed = PushTarget(state, sizeof...(Args));
      ((pushed += PushArgument<Args>(state, args, scope)), ...);
      return pushed;
    };
    if constexpr (std::is_void_v<R>) {
      if (LuaProtectedCall(context, push, 0) != 0) lua_pop(L, 1);
    } else {
      if (LuaProtectedCall(context, push, 1) != 0) {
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

 private:
  struct NoScope {
    explicit NoScope(lua_State*) {}
  };

  // `argument` is invoke's own parameter, so an object pushed for it may point at it.
  template <class Arg, class Scope>
  static int PushArgument(lua_State* L, const std::remove_reference_t<Arg>& argument, Scope& scope) {
    using Argument = LuaArgument<std::decay_t<Arg>>;
    const int count = Argument::Push(L, argument);
    if constexpr (detail::IsCallScoped<Argument>::value) scope.Hold(-1);
    return count;
  }
};

}  // namespace ostrim
