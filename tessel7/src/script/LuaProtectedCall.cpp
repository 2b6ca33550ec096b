// LuaProtectedCall.cpp - every script call of the engine: handler below the function, protected
// call under the runtime's limits, completion callback, then whatever the handler asked to raise.
#include "tessel7/LuaProtectedCall.h"

#include <stdexcept>

#include "luart/limits.h"
#include "tessel7/DeferredDelete.h"

namespace {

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

}  // namespace

int LuaProtectedCall(LuaContext* context, int nargs, int nresults) {
  if (!context || !context->state) return 0;
  // What the script deletes is freed only once the engine code below this call is done with it.
  const ostrim::DeferredDelete::Hold hold;
  lua_State* L = context->state;
  const int function = lua_gettop(L) - nargs;
  int handler = 0;
  if (context->errorHandler) {
    PushHandler(context, L);
    lua_insert(L, function);
    handler = function;
  }

  const LuaContext::PendingFailure outer = context->pendingFailure;
  context->pendingFailure = LuaContext::PendingFailure::None;
  const int status = luart::ProtectedCall(L, nargs, nresults, handler);
  // The runtime gives an allocation failure straight back, past the handler: it is reported here
  // as any other script error, and the engine goes on.
  if (status == LUA_ERRMEM && context->errorHandler) context->errorHandler(L);
  const LuaContext::PendingFailure pending = context->pendingFailure;
  context->pendingFailure = outer;

  if (handler) lua_remove(L, handler);
  if (context->completionCallback) context->completionCallback(context->callbackArgument);

  if (pending == LuaContext::PendingFailure::LuaErrorException) {
    lua_pop(L, 1);
    throw std::runtime_error("Lua Error");
  }
  return status;
}
