// LuaCallScope.h - script objects that are valid only while one script call runs.
// Some objects that a script slot hands to a script function designate memory of the code that
// fires the event: an out-parameter points at a variable on the firer's stack, and a value it hands
// out is that variable itself. A call scope gives such objects the life of the call (Lifetime.h)
// and ends it when the call returns, as every other object a script holds goes: a script that kept
// one gets "Invalid argument" from every use, and a list that took one in (an item of
// vector_SwigScriptObject) reads nil, instead of reaching memory that has gone. An object of a type
// without a class holds no reference of its own: it borrows the call's life while the call runs,
// and is emptied when it ends (its pointer cleared, its type one that no wrapper accepts). Scopes
// nest (a script may fire another event); UI thread only.
#pragma once

#include <vector>

#include <lua.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"

struct SwigObject;

namespace ostrim::detail {

class TESSEL7_API LuaCallScope {
 public:
  explicit LuaCallScope(lua_State* L);
  ~LuaCallScope();  // ends the call's life
  LuaCallScope(const LuaCallScope&) = delete;
  LuaCallScope& operator=(const LuaCallScope&) = delete;

  // Gives the bound object at `index` the call's life; other values, objects the script owns and
  // objects with a life of their own are left alone.
  void Hold(int index);

  // Gives the bound object at `index` the life of the object at `holder` when that one is held by
  // an open scope (a value an out-parameter hands out lives as long as the out-parameter). Returns
  // whether it does; a holder of no open scope leaves the object alone.
  static bool ExpireWith(lua_State* L, int index, int holder);

 private:
  struct Classless {
    SwigObject* object;
    int reference;  // in the registry: keeps the userdata from being collected before it is emptied
  };

  // Holds the object at `index` of `L` (the scope's state or one of its threads).
  void Add(lua_State* L, int index);

  lua_State* m_state;
  LifeRef m_life;  // made at the first object held
  std::vector<Classless> m_classless;
  LuaCallScope* m_outer;
};

}  // namespace ostrim::detail
