// LuaCallScope.h - script objects that are valid only while one script call runs.
// Some objects that a script slot hands to a script function designate memory of the code that
// fires the event: an out-parameter points at a variable on the firer's stack, and a value it hands
// out is that variable itself. A call scope holds such objects for the length of one call and, when
// it ends, turns each into an expired object: its pointer is cleared and its type is one that no
// wrapper accepts, so a script that kept it gets "Invalid argument" from every use instead of
// writing into memory that has gone. Scopes nest (a script may fire another event); UI thread only.
#pragma once

#include <vector>

#include <lua.hpp>

#include "tessel7/Export.h"

struct SwigObject;

namespace ostrim::detail {

class TESSEL7_API LuaCallScope {
 public:
  explicit LuaCallScope(lua_State* L);
  ~LuaCallScope();  // expires what it holds
  LuaCallScope(const LuaCallScope&) = delete;
  LuaCallScope& operator=(const LuaCallScope&) = delete;

  // Holds the bound object at `index` until the scope ends; other values, and objects the script
  // owns, are left alone.
  void Hold(int index);

  // Makes the bound object at `index` expire with the object at `holder` when an open scope holds
  // that one (a value an out-parameter hands out lives as long as the out-parameter). Returns
  // whether it does; a holder of no open scope leaves the object alone.
  static bool ExpireWith(lua_State* L, int index, int holder);

 private:
  struct Held {
    SwigObject* object;
    int reference;  // in the registry: keeps the userdata from being collected before it expires
  };

  // Holds the object at `index` of `L` (the scope's state or one of its threads).
  void Add(lua_State* L, int index);

  lua_State* m_state;
  std::vector<Held> m_held;
  LuaCallScope* m_outer;
};

}  // namespace ostrim::detail
