// LuaProtectedCall.h - the one routine through which the engine calls script functions.
// `push` pushes the function, then its arguments, and returns their count, or -1 when there is
// nothing to call after all (the call then gives nil for each result asked for). It runs inside the
// protected call (luart::PushedCall), so a push that fails (no script memory left for a long text,
// a script's finaliser raising while the collector runs) is the call's script error, never an
// unprotected one. The call runs within the runtime's memory and time limits (luart/limits.h),
// with the context's error handler below the function; the context's completion callback runs
// after it whether it failed or not. A script that ran out of memory is an error like any other:
// the handler reports it and the status says LUA_ERRMEM.
// When the handler asks for the "EnableLuaErrorException" setting's exception ("Lua Error"), it is
// raised once the call has returned and the stack is back in order, and caught here, where the
// engine's call into the script began: the handler has reported the error, and the call fails as
// any other does (with nil in place of the error value). No script error leaves it as an exception.
// Returns the runtime's status (0 on success with the results pushed; on failure the error value
// is left on the stack, the results are not). A context without a state gives 0 and calls nothing.
//
//   if (LuaProtectedCall(context, [&](lua_State* L) { function.Push(L); lua_pushnumber(L, 1); return 1; }, 0))
//     lua_pop(context->state, 1);
#pragma once

#include <type_traits>

#include "luart/limits.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/script/LuaContext.h"

TESSEL7_API int LuaProtectedCall(LuaContext* context, luart::CallPusher push, void* data, int nresults);

template <class Push, class = std::enable_if_t<std::is_invocable_r_v<int, Push&, lua_State*>>>
int LuaProtectedCall(LuaContext* context, Push&& push, int nresults) {
  using Pusher = std::remove_reference_t<Push>;
  return LuaProtectedCall(
      context, [](lua_State* L, void* data) { return (*static_cast<Pusher*>(data))(L); },
      const_cast<void*>(static_cast<const void*>(&push)), nresults);
}
