// PooledState.h - a prepared engine script state for the life of a test, and ways to run script
// text in it and to reference its values.
#pragma once

#include <string>

#include "tessel7/LuaContext.h"
#include "tessel7/LuaObjectRef.h"
#include "tessel7/LuaStatePool.h"

namespace scripttest {

class PooledState {
 public:
  PooledState() : m_state(LuaStatePool::CreateState()) {}
  ~PooledState() { Close(); }
  PooledState(const PooledState&) = delete;
  PooledState& operator=(const PooledState&) = delete;

  operator lua_State*() const { return m_state; }
  LuaContext* Context() const { return LuaContext::Of(m_state); }
  void Close() {
    LuaStatePool::CloseState(m_state);
    m_state = nullptr;
  }

  // Runs `code` in protected mode (without the engine's error handler), leaving `results` values.
  // Returns "" on success, else the error message.
  std::string Run(const std::string& code, int results = 0) const {
    if (luaL_loadbuffer(m_state, code.data(), code.size(), "=test") != 0 ||
        lua_pcall(m_state, 0, results, 0) != 0) {
      const char* message = lua_tostring(m_state, -1);
      std::string text = message ? message : "(not a string)";
      lua_pop(m_state, 1);
      return text;
    }
    return "";
  }

  // A reference to the value of a global (empty for nil).
  ostrim::LuaObjectRef Global(const char* name) const {
    lua_getglobal(m_state, name);
    ostrim::LuaObjectRef ref(ostrim::LuaObjectTable::GetProxy(m_state, -1));
    lua_pop(m_state, 1);
    return ref;
  }

 private:
  lua_State* m_state;
};

}  // namespace scripttest
