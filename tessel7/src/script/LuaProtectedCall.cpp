// LuaProtectedCall.cpp - every script call of the engine: handler below the function, protected
// call under the runtime's limits, completion callback, then whatever the handler asked to raise.
#include "tessel7/LuaProtectedCall.h"

#include <stdexcept>

#include "luart/limits.h"
#include "tessel7/DeferredDelete.h"

namespace {

// Registry key (its address) of the state's handler function, made once: a function value made at
// every call would be garbage at every call.
const char kHandlerKey = 0;

void PushHandler(lua_State* L, lua_CFunction handler) {
  lua_pushlightuserdata(L, const_cast<char*>(&kHandlerKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_tocfunction(L, -1) == handler) return;
  lua_pop(L, 1);
  lua_pushcfunction(L, handler);
  lua_pushlightuserdata(L, const_cast<char*>(&kHandlerKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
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
    PushHandler(L, context->errorHandler);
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
