// PooledState.h - a prepared engine script state for the life of a test, and ways to run script
// text in it and to reference its values.
#pragma once

#include <string>

#include "luart/limits.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/LuaStatePool.h"

namespace scripttest {

// Runs `code` in protected mode (without the engine's error handler), leaving `results` values.
// Returns "" on success, else the error message (the type name of an error value that is no
// string).
inline std::string RunScript(lua_State* L, const std::string& code, int results = 0) {
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, results, 0) != 0) {
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
    lua_pop(L, 1);
    return text;
  }
  return "";
}

// Runs `code` as the engine runs a script (luart::ProtectedCall: within the script limits, its own
// allocations refused past the memory ceiling). "" on success, else the error message.
inline std::string CallScript(lua_State* L, const std::string& code) {
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || luart::ProtectedCall(L, 0, 0, 0) != 0) {
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
    lua_pop(L, 1);
    return text;
  }
  return "";
}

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

  std::string Run(const std::string& code, int results = 0) const { return RunScript(m_state, code, results); }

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
