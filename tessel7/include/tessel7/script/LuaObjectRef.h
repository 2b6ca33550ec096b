// LuaObjectRef.h - a reference from native code to a script value.
// A reference keeps its value alive until the last reference to it goes or the state is closed;
// after the state is closed every reference is empty. References are three words and copy without
// touching the script runtime. They belong to the thread that owns the state.
//
//   ostrim::LuaObjectRef ref(ostrim::LuaObjectTable::GetProxy(L, 2));  // nil gives an empty one
#pragma once

#include <lua.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/script/LuaObjectTable.h"

class LuaContext;

namespace ostrim {

class TESSEL7_API LuaObjectRef {
 public:
  LuaObjectRef() = default;  // empty
  explicit LuaObjectRef(LuaObjectProxy* proxy);
  LuaObjectRef(const LuaObjectRef& other);
  ~LuaObjectRef();
  LuaObjectRef& operator=(const LuaObjectRef& other);

  LuaObjectProxy* GetProxy() const { return m_proxy; }
  // True when the reference has a proxy that is not released.
  bool IsLive() const { return m_proxy && m_proxy->type != -1; }

  // Pushes the value onto the proxy's own state: nil for a nil value, nothing for an empty
  // reference or a released proxy (there is no state to push to).
  void Push() const;
  // Pushes exactly one value onto `L`: the referenced value when the reference is live and belongs
  // to that state, nil otherwise (an empty reference pushes nil).
  void Push(lua_State* L) const;
  // Pushes the value onto the context's state, nil when the reference belongs to another state or
  // is empty; nothing when the context has no state.
  static void PushInContext(LuaContext* context, const LuaObjectRef& reference);

 private:
  friend class LuaObjectTable;
  void Link(LuaObjectProxy* proxy);
  void Unlink();

  LuaObjectRef* m_previous = nullptr;
  LuaObjectRef* m_next = nullptr;
  LuaObjectProxy* m_proxy = nullptr;
};

}  // namespace ostrim
