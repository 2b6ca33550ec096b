// LuaSlotTarget.cpp - what script slots share: equality, and the context and values of a call.
#include "tessel7/script/detail/LuaSlotTarget.h"

namespace ostrim::detail {

// Holds a script slot's function and optional context value and prepares its calls: CallContext
// decides whether one may run, and PushTarget puts the target on the stack ahead of the arguments.
bool LuaSlotTarget::IsNilTarget() const {
  const LuaObjectProxy* proxy = m_function.GetProxy();
  return proxy && proxy->type == LUA_TNIL;
}

bool LuaSlotTarget::SameTarget(const LuaSlotTarget& other) const {
  // A value has one proxy per state, so comparing pointers is enough.
  return m_function.GetProxy() == other.m_function.GetProxy() && m_context.GetProxy() == other.m_context.GetProxy();
}

LuaContext* LuaSlotTarget::CallContext(bool guardNavigatedOut) const {
  if (!m_function.IsLive()) return nullptr;
  LuaContext* context = LuaContext::Of(m_function.GetProxy()->state);
  if (!context || !context->state || !context->IsOwnerThread()) return nullptr;
  if (guardNavigatedOut && LuaContext::IsNavigatedOut(context)) return nullptr;
  return context;
}

// Reserves room for the function and context value too, so 3 arguments need 5 slots. Returns how
// many extra arguments it pushed.
int LuaSlotTarget::PushTarget(lua_State* L, int arguments) const {
  if (!lua_checkstack(L, arguments + 2)) luaL_error(L, "stack overflow (too many arguments)");
  m_function.Push(L);
  if (!m_context.IsLive()) return 0;
  m_context.Push(L);
  return 1;
}

}  // namespace ostrim::detail
