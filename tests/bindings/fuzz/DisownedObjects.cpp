// DisownedObjects.cpp - recording what swig_disown gave up, and freeing it.
#include "DisownedObjects.h"

#include <lua.hpp>

#include <utility>

#include "tessel7/script/SwigRuntime.h"

namespace scriptfuzz {

void DisownedObjects::Watch(lua_State* L) {
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, &DisownedObjects::Disown, 1);
  lua_setglobal(L, "swig_disown");
}

int DisownedObjects::Disown(lua_State* L) {
  auto* self = static_cast<DisownedObjects*>(lua_touserdata(L, lua_upvalueindex(1)));
  // Only a handle that owns its object (a whole handle: a packed value never owns) has anything to
  // give up; a handle whose object has gone owns nothing either.
  const SwigObject* handle = SwigObjectAt(L, 1);
  if (handle && handle->own && lua_objlen(L, 1) == sizeof(SwigObject) && handle->ptr &&
      !(handle->life && !*handle->life)) {
    const SwigClassRecord* record = handle->type ? handle->type->classRecord : nullptr;
    // Only the class's own life tells whether the engine deleted the object. A life the handle
    // made for it (a list of script objects holding it) ends with this very disowning.
    ostrim::LifeRef life(record && record->lifetime ? handle->life : nullptr);
    if (handle->deleter) {
      self->m_disowned.push_back({handle->deleter, handle->deleterContext, std::move(life)});
    } else if (record && record->destructor) {
      self->m_disowned.push_back({record->destructor, handle->ptr, std::move(life)});
    }
  }
  return swig_disown(L);
}

int DisownedObjects::Free() {
  int freed = 0;
  // The last disowned first: deleting an object may end the life of others recorded before it
  // (its children), and those are then passed over.
  while (!m_disowned.empty()) {
    Disowned last = std::move(m_disowned.back());
    m_disowned.pop_back();
    if (last.life && !*last.life) continue;
    last.destroy(last.argument);
    ++freed;
  }
  return freed;
}

}  // namespace scriptfuzz
