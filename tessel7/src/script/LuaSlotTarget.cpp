// LuaSlotTarget.cpp - what script slots share: equality and the start of a call.
#include "tessel7/detail/LuaSlotTarget.h"

namespace ostrim::detail {

bool LuaSlotTarget::IsNilTarget() const {
  const LuaObjectProxy* proxy = m_function.GetProxy();
  return proxy && proxy->type == LUA_TNIL;
}

bool LuaSlotTarget::SameTarget(const LuaSlotTarget& other) const {
  return m_function.GetProxy() == other.m_function.GetProxy() && m_context.GetProxy() == other.m_context.GetProxy();
}

LuaContext* LuaSlotTarget::BeginCall(bool guardNavigatedOut, int arguments, int* pushed) const {
  *pushed = 0;
  if (!m_function.IsLive()) return nullptr;
  LuaContext* context = LuaContext::Of(m_function.GetProxy()->state);
  if (!context || !context->state || !context->IsOwnerThread()) return nullptr;
  if (guardNavigatedOut && LuaContext::IsNavigatedOut(context)) return nullptr;
  lua_State* L = context->state;
  if (!lua_checkstack(L, arguments + 3)) return nullptr;
  LuaObjectRef::PushInContext(context, m_function);
  if (m_context.IsLive()) {
    LuaObjectRef::PushInContext(context, m_context);
    *pushed = 1;
  }
  return context;
}

}  // namespace ostrim::detail
