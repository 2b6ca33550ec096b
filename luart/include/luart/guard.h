// guard.h - keeps C++ exceptions out of Lua frames.
// A native function that Lua calls must not let a C++ exception leave it: Lua would take it for a
// broken call and lose its text, or its state would be left half unwound. Guard runs the body of
// such a function; an exception that leaves the body (its destructors have run by then) becomes a
// script error whose message is the exception's text (what()), "not enough memory" for
// std::bad_alloc, or "unknown C++ exception". Lua's
// own errors raised inside the body pass through untouched, so the state's message handler sees
// them once.
//
//   lua_pushcfunction(L, luart::Guarded<&MyFunction>);
//   int MyBinding(lua_State* L) { return luart::Guard(L, [&] { ...; return 1; }); }
//
// Protect runs native code that pushes into a state outside any call (setting a state up, setting
// a global) in protected mode, so that a memory error or a script's finaliser raising while it
// pushes is an error it returns, never an unprotected one:
//
//   if (luart::Protect(L, [&](lua_State* L) { object.Push(L); lua_setglobal(L, "name"); }) != 0) ...
#pragma once

#include <cxxabi.h>

#include <type_traits>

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

// Runs body(L) in protected mode (lua_cpcall), C++ exceptions becoming script errors as in Guard.
// What it leaves on the stack is dropped. Returns 0, or the error status with the error value
// pushed.
template <class Body>
int Protect(lua_State* L, Body&& body) {
  using Run = std::remove_reference_t<Body>;
  lua_CFunction protectedBody = [](lua_State* state) -> int {
    Run* run = static_cast<Run*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    return Guard(state, [state, run] {
      (*run)(state);
      return 0;
    });
  };
  return lua_cpcall(L, protectedBody, const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace luart
