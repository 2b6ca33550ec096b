// LuaProtectedCall.h - the one routine through which the engine calls script functions.
// The function and its arguments are on the context's state, function below the arguments. The
// call runs in protected mode, within the runtime's memory and time limits (luart/limits.h), with
// the context's error handler below the function; the context's completion callback runs after it
// whether it failed or not. A script that ran out of memory is an error like any other: the
// handler reports it and the status says LUA_ERRMEM. What the error handler asked for is raised
// once the call has returned and the stack is back in order: std::runtime_error("Lua Error") when
// the "EnableLuaErrorException" setting is on.
// Returns the runtime's status (0 on success; on failure the error value is left on the stack, the
// results are not). A context without a state gives 0 and calls nothing.
#pragma once

#include "tessel7/Export.h"
#include "tessel7/LuaContext.h"

TESSEL7_API int LuaProtectedCall(LuaContext* context, int nargs, int nresults);
