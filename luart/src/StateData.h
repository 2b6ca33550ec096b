// StateData.h - what the runtime keeps for each state it makes, beside the state itself.
// It is the user data of the state's allocator, so every coroutine of the state reaches it
// (lua_getallocf), and it lives exactly as long as the state: the allocator frees it together with
// the state's own block, the last one lua_close gives back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

namespace luart::detail {

struct StateData {
  void* awesome = nullptr;     // the engine's pointer (lua_setawesomedata)
  void* stateBlock = nullptr;  // the state's own block: the first one it allocates, the last it frees
  bool ownedByState = false;   // set once the state is made: freeing its block frees this too
  lua_State* main = nullptr;   // the state's main thread
  int calls = 0;               // protected calls (ProtectedCall) of the state running now
  int64_t deadline = 0;        // when the outermost of them must end; 0 until its hook first runs
  bool expired = false;        // that time has passed: the calls are being stopped
  std::string stopMessage;     // the error they are stopped with
  bool closing = false;        // marked closing (globals.h): globals cleared between calls wait
  std::vector<std::string> notedGlobals;  // the globals waiting to be cleared, UTF-8
};

// Every how many instructions the count hook looks at the clock.
constexpr int kHookInterval = 1000;

// The data of a state NewState made (any of its coroutines), or null.
StateData* DataOf(lua_State* L);

// The allocator of every state NewState makes; its user data is the state's StateData.
void* Allocate(void* user, void* block, size_t oldSize, size_t size);

// The count hook of every state NewState makes (each coroutine takes it from the thread that
// makes it): stops a protected call once it has run too long.
void TimeHook(lua_State* L, lua_Debug* ar);

// Clears the globals noted in a closing state (globals.h).
void ClearNotedGlobals(lua_State* L, StateData* data);

}  // namespace luart::detail
