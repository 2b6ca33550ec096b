// guard.cpp - tells Lua's own errors from other exceptions inside the guard's handler.
// Lua built as C++ raises its errors by throwing a pointer to its internal struct lua_longjmp; the
// type is not visible outside the runtime, so it is recognised by the name of the thrown type.
#include "luart/guard.h"

#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

namespace luart::detail {
namespace {

bool IsLuaError() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return false;
  const char* name = type->name();
  if (*name == '*') ++name;
  return std::strcmp(name, "P11lua_longjmp") == 0;
}

}  // namespace

void PushExceptionMessage(lua_State* L) {
  if (IsLuaError()) throw;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    lua_pushliteral(L, "not enough memory");  // as the script's own allocations say it
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  } catch (...) {
    lua_pushliteral(L, "unknown C++ exception");
  }
}

}  // namespace luart::detail
