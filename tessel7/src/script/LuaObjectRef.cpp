// LuaObjectRef.cpp - references linked into their proxy's list; the last one releases the proxy.
#include "tessel7/script/LuaObjectRef.h"

#include "tessel7/script/LuaContext.h"

namespace ostrim {

// A reference with a proxy is a node in that proxy's doubly linked list, so the proxy is released
// when its last node leaves, and its collector can empty the nodes still there. Pushing reads the
// value from the registry slot the proxy names.
LuaObjectRef::LuaObjectRef(LuaObjectProxy* proxy) { Link(proxy); }

LuaObjectRef::LuaObjectRef(const LuaObjectRef& other) { Link(other.m_proxy); }

LuaObjectRef::~LuaObjectRef() { Unlink(); }

LuaObjectRef& LuaObjectRef::operator=(const LuaObjectRef& other) {
  // Relinking to the same proxy would unlink first and, if this were its only reference, release
  // the proxy just before linking to it again.
  if (this == &other || m_proxy == other.m_proxy) return *this;
  LuaObjectProxy* proxy = other.m_proxy;  // `other` may be released with the old proxy's value
  Unlink();
  Link(proxy);
  return *this;
}

void LuaObjectRef::Link(LuaObjectProxy* proxy) {
  m_proxy = proxy;
  if (!proxy) return;
  m_previous = proxy->last;
  m_next = nullptr;
  if (proxy->last)
    proxy->last->m_next = this;
  else
    proxy->first = this;
  proxy->last = this;
}

void LuaObjectRef::Unlink() {
  LuaObjectProxy* proxy = m_proxy;
  if (!proxy) return;
  if (m_previous)
    m_previous->m_next = m_next;
  else
    proxy->first = m_next;
  if (m_next)
    m_next->m_previous = m_previous;
  else
    proxy->last = m_previous;
  m_previous = m_next = nullptr;
  m_proxy = nullptr;
  if (!proxy->first) LuaObjectTable::Release(proxy);
}

// Pushes nothing when the reference is not live, where the overload taking a state pushes nil.
void LuaObjectRef::Push() const {
  if (!IsLive() || !m_proxy->state) return;
  if (m_proxy->type == LUA_TNIL)
    lua_pushnil(m_proxy->state);
  else
    lua_rawgeti(m_proxy->state, LUA_REGISTRYINDEX, m_proxy->reference);
}

void LuaObjectRef::Push(lua_State* L) const {
  // A coroutine shares its state's context and registry, so the value can go straight onto the
  // coroutine's own stack.
  const bool sameState = IsLive() && m_proxy->state &&
                         (m_proxy->state == L || (LuaContext::Of(L) && LuaContext::Of(L) == LuaContext::Of(m_proxy->state)));
  if (sameState && m_proxy->type != LUA_TNIL)
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_proxy->reference);
  else
    lua_pushnil(L);
}

void LuaObjectRef::PushInContext(LuaContext* context, const LuaObjectRef& reference) {
  if (context && context->state) reference.Push(context->state);
}

}  // namespace ostrim
