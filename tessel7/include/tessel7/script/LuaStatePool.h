// LuaStatePool.h - script states prepared ahead of use.
// Each scene runs its scripts in a state of its own. Idle processing fills the pool (up to
// kIdleFillLimit states) and scenes take states from the front as they attach, so attaching costs no
// state creation. A prepared state has its LuaContext (error handler LuaError), the base, package,
// string, math and table libraries, and the globals "trace", "debugbreak", "quit",
// "MakeTexturePath", "_tessel7_environment" and "_config_os". States never return to the pool: the
// scene closes its state with CloseState. UI thread only.
#pragma once

#include <cstddef>
#include <deque>

#include <lua.hpp>

#include "tessel7/foundation/Export.h"

class TESSEL7_API LuaStatePool {
 public:
  static constexpr size_t kIdleFillLimit = 20;

  // The process's pool, made on first call.
  static LuaStatePool* Instance();
  // Closes every pooled state and frees the pool; the next Instance makes a fresh one.
  static void Destroy();

  // A new prepared state, or null (after an assertion report) when it can't be made. Without
  // memory for its context, throws std::bad_alloc having closed the state.
  static lua_State* CreateState();
  // Frees a prepared state: its context, then the state. Null is ignored.
  static void CloseState(lua_State* L);

  // The front state, or a new one when the pool is empty (null when that fails).
  lua_State* Take();
  // Appends a state at the back; without memory for it, closes the state and throws std::bad_alloc.
  void Add(lua_State* L);
  size_t Size() const { return m_states.size(); }

  ~LuaStatePool();

 private:
  LuaStatePool() = default;
  std::deque<lua_State*> m_states;
};
