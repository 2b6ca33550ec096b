// LuaCallScope.cpp - giving call-bound script objects the life of their call, and ending it when
// the call ends.
#include "tessel7/script/detail/LuaCallScope.h"

#include "tessel7/script/SwigRuntime.h"

namespace ostrim::detail {

namespace {

// The type of expired objects without a class: in no cast list and without a class, so every typed
// conversion refuses it.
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
  if (m_life) EndLife(*m_life);
  for (const Classless& held : m_classless) {
    held.object->life = nullptr;
    held.object->ptr = nullptr;
    held.object->type = &g_expiredType;
    luaL_unref(m_state, LUA_REGISTRYINDEX, held.reference);
  }
}

void LuaCallScope::Hold(int index) { Add(m_state, index); }

bool LuaCallScope::ExpireWith(lua_State* L, int index, int holder) {
  const SwigObject* owner = BorrowedAt(L, holder);
  if (!owner || !owner->life) return false;
  for (LuaCallScope* scope = t_innermost; scope; scope = scope->m_outer) {
    if (owner->life != scope->m_life.get()) continue;
    scope->Add(L, index);
    return true;
  }
  return false;
}

void LuaCallScope::Add(lua_State* L, int index) {
  SwigObject* object = BorrowedAt(L, index);
  if (!object || object->life) return;  // an object with a life of its own goes with that life
  if (!m_life) m_life = NewLife();
  const SwigTypeInfo* type = object->type;
  if (type && type->classRecord) {
    // The handle keeps its own reference, which its collection lets go of.
    object->life = m_life.get();
    intrusive_ptr_add_ref(object->life);
    return;
  }
  // Without a class there is no collection to let go of a reference: the handle borrows the life,
  // and the scope empties it when the call ends, keeping the userdata until then.
  m_classless.reserve(m_classless.size() + 1);  // a failure here leaves nothing half done
  lua_pushvalue(L, index);
  m_classless.push_back(Classless{object, luaL_ref(L, LUA_REGISTRYINDEX)});
  object->life = m_life.get();
}

}  // namespace ostrim::detail
