// LuaProtectedCall.cpp - every script call of the engine: handler below everything the call
// pushes, the values pushed and the function called under the runtime's protection and limits,
// completion callback, then the exception the handler asked for, which ends here.
#include "tessel7/script/LuaProtectedCall.h"

#include <stdexcept>

#include "tessel7/foundation/DeferredDelete.h"

namespace {

// What a failed call raises while the "EnableLuaErrorException" setting is on.
class LuaErrorException : public std::runtime_error {
 public:
  explicit LuaErrorException(int status) : std::runtime_error("Lua Error"), m_status(status) {}
  int Status() const { return m_status; }

 private:
  int m_status;
};

// Pushes the context's handler function, made once per state and kept in the registry: a function
// value made at every call would be garbage at every call.
void PushHandler(LuaContext* context, lua_State* L) {
  if (context->errorHandlerInRef == context->errorHandler) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, context->errorHandlerRef);
    return;
  }
  luaL_unref(L, LUA_REGISTRYINDEX, context->errorHandlerRef);
  lua_pushcfunction(L, context->errorHandler);
  lua_pushvalue(L, -1);
  context->errorHandlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
  context->errorHandlerInRef = context->errorHandler;
}

// The call between the deletion hold and the completion callback: reports a memory error, takes
// the handler away, and raises what the handler asked for.
int CallAndRaise(LuaContext* context, const luart::PushedCall& call) {
  // What the script deletes is freed only once the engine code below this call is done with it.
  const ostrim::DeferredDelete::Hold hold;
  lua_State* L = context->state;
  int handler = 0;
  if (context->errorHandler) {
    PushHandler(context, L);  // below everything the call pushes
    handler = lua_gettop(L);
  }
  const LuaContext::PendingFailure outer = context->pendingFailure;
  context->pendingFailure = LuaContext::PendingFailure::None;
  const int status = luart::ProtectedCall(L, call, handler);
  // The runtime gives an allocation failure straight back, past the handler: it is reported here
  // as any other script error, and the engine goes on.
  if (status == LUA_ERRMEM && context->errorHandler) context->errorHandler(L);
  const LuaContext::PendingFailure pending = context->pendingFailure;
  context->pendingFailure = outer;

  if (handler) lua_remove(L, handler);
  if (context->completionCallback) context->completionCallback(context->callbackArgument);

  // The handler also reports the errors of finalisers that ran during a call which itself went well.
  if (status != 0 && pending == LuaContext::PendingFailure::LuaErrorException) {
    lua_pop(L, 1);
    throw LuaErrorException(status);
  }
  return status;
}

}  // namespace

int LuaProtectedCall(LuaContext* context, luart::CallPusher push, void* data, int nresults) {
  if (!context || !context->state) return 0;
  try {
    return CallAndRaise(context, luart::PushedCall{push, data, nresults});
  } catch (const LuaErrorException& failure) {
    // The handler has reported the script error: the exception the setting asked for ends here,
    // where the engine's call began, and the call fails as any other does.
    lua_pushnil(context->state);  // in place of the error value the exception took
    return failure.Status();
  }
}
