// LuaCallScope.cpp - holding call-bound script objects and expiring them when the call ends.
#include "tessel7/detail/LuaCallScope.h"

#include "tessel7/swig/SwigRuntime.h"

namespace ostrim::detail {

namespace {

// The type of expired objects: in no cast list and without a class, so every typed conversion
// refuses it and its members are gone.
SwigTypeInfo g_expiredType = {u"_p_expired", u"expired call argument", nullptr, nullptr, nullptr, 0};

thread_local LuaCallScope* t_innermost = nullptr;

// The bound object at `index` when the script does not own it (owned objects are the script's own
// and designate nothing of the caller's), else null.
SwigObject* BorrowedAt(lua_State* L, int index) {
  SwigObject* object = SwigObjectAt(L, index);
  return object && !object->own ? object : nullptr;
}

}  // namespace

LuaCallScope::LuaCallScope(lua_State* L) : m_state(L), m_outer(t_innermost) { t_innermost = this; }

LuaCallScope::~LuaCallScope() {
  t_innermost = m_outer;
  for (const Held& held : m_held) {
    held.object->ptr = nullptr;
    held.object->type = &g_expiredType;
    luaL_unref(m_state, LUA_REGISTRYINDEX, held.reference);
  }
}

void LuaCallScope::Hold(int index) { Add(m_state, index); }

bool LuaCallScope::ExpireWith(lua_State* L, int index, int holder) {
  const SwigObject* owner = BorrowedAt(L, holder);
  if (!owner) return false;
  for (LuaCallScope* scope = t_innermost; scope; scope = scope->m_outer) {
    for (const Held& held : scope->m_held) {
      if (held.object != owner) continue;
      scope->Add(L, index);
      return true;
    }
  }
  return false;
}

void LuaCallScope::Add(lua_State* L, int index) {
  SwigObject* object = BorrowedAt(L, index);
  if (!object) return;
  m_held.reserve(m_held.size() + 1);  // a failure here leaves nothing half done
  lua_pushvalue(L, index);
  m_held.push_back(Held{object, luaL_ref(L, LUA_REGISTRYINDEX)});
}

}  // namespace ostrim::detail
