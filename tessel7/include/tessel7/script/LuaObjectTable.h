// LuaObjectTable.h - the per-state table of shared proxies behind every LuaObjectRef.
// Each script value that native code keeps gets one proxy per state: a small userdata that holds a
// registry reference to the value and anchors the list of native references to it. The table
// "__ostr_LuaObjectTable" in the registry maps the value to its proxy, so every reference to one
// value shares one proxy; the last reference to go releases it.
#pragma once

#include <lua.hpp>

#include "tessel7/foundation/Export.h"

namespace ostrim {

class LuaObjectRef;

struct LuaObjectProxy {
  lua_State* state;  // the state's main thread; null once released
  int reference;     // registry reference of the value; -1 once released
  int type;          // script type of the value (LUA_TFUNCTION...); -1 once released
  LuaObjectRef* first;
  LuaObjectRef* last;
};

class TESSEL7_API LuaObjectTable {
 public:
  // The proxy of the value at `index`, made on first use; null for nil, for a NaN number (no table
  // can hold it as a key) and when the proxy can't be made.
  static LuaObjectProxy* GetProxy(lua_State* L, int index);
  // Drops the registry reference and the table entry; the references still linked are left to the
  // caller. Nothing for a released proxy.
  static void Release(LuaObjectProxy* proxy);

 private:
  // The proxy's "__gc": empties every reference still linked, so none points at freed memory.
  static int Collect(lua_State* L);
};

}  // namespace ostrim
