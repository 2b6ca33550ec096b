// LuaContext.h - the engine's record attached to every script state.
// The state pool makes one per state and attaches it with lua_setawesomedata, so any coroutine of the
// state reaches it. It holds what the protected-call routine brackets every script call with: the
// error handler pushed below the function and the completion callback run after it (scenes set it
// to their movie's update request).
#pragma once

#include <thread>

#include <lua.hpp>

#include "tessel7/foundation/Export.h"

class TESSEL7_API LuaContext {
 public:
  // What the error handler asks the protected call to raise once the call has returned: an
  // exception never unwinds through the script runtime's own frames.
  enum class PendingFailure { None, LuaErrorException };

  explicit LuaContext(lua_State* state);

  // The context of a state (any of its coroutines), or null.
  static LuaContext* Of(lua_State* state);

  // Sets a global of the context's state: a native function, or a string (raw set). In protected
  // mode only (the state pool calls them so when it makes a state): the pushes may fail.
  static void SetGlobalFunction(LuaContext* context, const char16_t* name, lua_CFunction function);
  static void SetGlobalString(LuaContext* context, const char16_t* name, const char16_t* value);

  // True while the script global "LuaNavigatedOut" holds a string or a number (a script or module
  // sets it when the page is left); the guarded event slots then skip their script call. Each true
  // answer is written to the system debug output. The global is read raw and under protection: no
  // script code runs for the test, and a failure to read it answers false.
  static bool IsNavigatedOut(LuaContext* context);

  // Whether the calling thread is the one that owns the state: script slots fired on another
  // thread skip their call.
  bool IsOwnerThread() const { return std::this_thread::get_id() == ownerThread; }

  lua_State* state;
  lua_CFunction errorHandler = nullptr;
  // The handler's function value in the state's registry (LuaProtectedCall makes it at the first
  // call, and again if errorHandler changes), so a call fetches it by number.
  int errorHandlerRef = LUA_NOREF;
  lua_CFunction errorHandlerInRef = nullptr;
  void (*completionCallback)(void* argument) = nullptr;
  void* callbackArgument = nullptr;
  PendingFailure pendingFailure = PendingFailure::None;
  std::thread::id ownerThread;
};
