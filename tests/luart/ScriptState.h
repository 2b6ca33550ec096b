// ScriptState.h - a state made by the runtime for the life of a test, and ways to run script text
// in it: as a test (Run) and as one call of the engine (Call).
#pragma once

#include <string>

#include "luart/limits.h"
#include "luart/state.h"

namespace luarttest {

class ScriptState {
 public:
  ScriptState() : m_state(luart::NewState()) {}
  ~ScriptState() {
    if (m_state) lua_close(m_state);
  }
  ScriptState(const ScriptState&) = delete;
  ScriptState& operator=(const ScriptState&) = delete;

  operator lua_State*() const { return m_state; }

  // Compiles and runs `code` in protected mode, leaving `results` values on the stack. Returns ""
  // on success, else the error message (nothing is left on the stack then).
  std::string Run(const std::string& code, int results = 0) const {
    if (luaL_loadbuffer(m_state, code.data(), code.size(), "=test") != 0 ||
        lua_pcall(m_state, 0, results, 0) != 0) {
      const char* message = lua_tostring(m_state, -1);
      std::string text = message ? message : "(error object is not a string)";
      lua_pop(m_state, 1);
      return text;
    }
    return "";
  }

 private:
  lua_State* m_state;
};

// Runs `code` as one call of the engine (ProtectedCall); "" on success, else the error message.
inline std::string Call(lua_State* L, const std::string& code) {
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || luart::ProtectedCall(L, 0, 0, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    std::string text = message ? message : "(not a string)";
    lua_pop(L, 1);
    return text;
  }
  return "";
}

}  // namespace luarttest
