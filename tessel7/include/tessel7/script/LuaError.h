// LuaError.h - the error handler of every engine script state.
// Called by the runtime with the error value on top of the stack: traces the message (a value that
// is not a string is described by its type), the failing line and a dump of the script stack, then
// reads HKCU "Software\Quenro\Orvanta" "EnableLuaErrorException" (at every error). Raising is left
// to LuaProtectedCall: when the setting is non-zero, the handler records it in the state's context.
// "not enough memory" is reported as any other error. Leaves the error value and returns 1; a null
// state gives 0. An error about a field or method read as nil from an engine object whose class has
// a member of a near name (SwigMemberMeant), or about a global read as nil when a global of a near
// name exists (an object's instance name, a class: "Titel" for "Title"), ends in " (did you mean
// Name?)": the trace, the run's problem tally and the error value returned say it. The report's work
// counts on the clock of the call that raised the error, before it is done (luart::ChargeWork): a
// call, or a frame, whose time that finds spent is stopped, and the error that stops it is
// reported and returned in place of its own.
#pragma once

#include <lua.hpp>

#include "tessel7/foundation/Export.h"

TESSEL7_API int LuaError(lua_State* L);
