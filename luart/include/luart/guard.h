// guard.h - keeps C++ exceptions out of Lua frames.
// A native function that Lua calls must not let a C++ exception leave it: Lua would take it for a
// broken call and lose its text, or its state would be left half unwound. Guard runs the body of
// such a function; an exception that leaves the body (its destructors have run by then) becomes a
// script error whose message is the exception's text (what()), or "unknown C++ exception". Lua's
// own errors raised inside the body pass through untouched, so the state's message handler sees
// them once.
//
//   lua_pushcfunction(L, luart::Guarded<&MyFunction>);
//   int MyBinding(lua_State* L) { return luart::Guard(L, [&] { ...; return 1; }); }
#pragma once

#include <cxxabi.h>

#include <lua.hpp>

#include "luart/export.h"

namespace luart {

namespace detail {
// Called inside a catch-all handler: rethrows Lua's own error; for any other exception pushes its
// text.
LUART_API void PushExceptionMessage(lua_State* L);
}  // namespace detail

template <class Body>
int Guard(lua_State* L, Body&& body) {
  try {
    return body();
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must run its course
  } catch (...) {
    detail::PushExceptionMessage(L);
  }
  return lua_error(L);  // raised once the exception is gone
}

template <lua_CFunction Function>
int Guarded(lua_State* L) {
  return Guard(L, [L] { return Function(L); });
}

}  // namespace luart
