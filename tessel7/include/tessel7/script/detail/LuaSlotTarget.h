// LuaSlotTarget.h - what every script slot holds: the function and its optional context value.
// The part of a script slot that does not depend on the event's signature: equality, whether and
// where a call is made, and the first values of the call (function, then context).
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaObjectRef.h"

namespace ostrim::detail {

class TESSEL7_API LuaSlotTarget {
 public:
  LuaSlotTarget(const LuaObjectRef& function, const LuaObjectRef& context)
      : m_function(function), m_context(context) {}

  // Same function and same context (all references to one value share one proxy). A slot whose
  // function is nil equals any script slot.
  bool SameTarget(const LuaSlotTarget& other) const;
  // A slot whose function reference has a proxy of a nil value.
  bool IsNilTarget() const;

  // The context to call the function in: its state's, when the function is live, its state's
  // context exists, the calling thread owns the state and (with `guardNavigatedOut`) the state is
  // not navigated out; else null. Pushes nothing.
  LuaContext* CallContext(bool guardNavigatedOut) const;
  // Inside the call's protection: makes room for the function, the context and `arguments` more
  // values, pushes the function and the context value when there is a live one, and returns the
  // count of values pushed after the function.
  int PushTarget(lua_State* L, int arguments) const;

  const LuaObjectRef& Function() const { return m_function; }
  const LuaObjectRef& Context() const { return m_context; }

 private:
  LuaObjectRef m_function;
  LuaObjectRef m_context;
};

}  // namespace ostrim::detail
