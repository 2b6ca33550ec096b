// LuaSlotTarget.h - what every script slot holds: the function and its optional context value.
// The part of a script slot that does not depend on the event's signature: equality and the
// preparation of a call (function, then context, pushed onto the state's stack).
#pragma once

#include "tessel7/Export.h"
#include "tessel7/LuaContext.h"
#include "tessel7/LuaObjectRef.h"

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

  // Starts a call: when the function is live, its state's context exists, the calling thread owns
  // the state and (with `guardNavigatedOut`) the state is not navigated out, pushes the function
  // and the context value when there is a live one, makes room for `arguments` more values, and
  // returns the context with the count of values pushed after the function in `pushed`. Otherwise
  // pushes nothing and returns null.
  LuaContext* BeginCall(bool guardNavigatedOut, int arguments, int* pushed) const;

  const LuaObjectRef& Function() const { return m_function; }
  const LuaObjectRef& Context() const { return m_context; }

 private:
  LuaObjectRef m_function;
  LuaObjectRef m_context;
};

}  // namespace ostrim::detail
