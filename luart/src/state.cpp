// state.cpp - making script states: their data beside them (the allocator's user data), the
// libraries they open, the count hook of the time limit, and the per-state pointer.
#include "luart/state.h"

#include "StateData.h"
#include "libraries.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace {

using luart::detail::DataOf;
using luart::detail::StateData;

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  platform::DebugOutput(platform::FormatString(u"PANIC: unprotected error in call to Lua API (%hs)\n",
                                               message ? message : "error object is not a string"));
  return 0;
}

}  // namespace

extern "C" {

void lua_setawesomedata(lua_State* L, void* data) {
  if (StateData* state = DataOf(L)) state->awesome = data;
}

void* lua_getawesomedata(lua_State* L) {
  StateData* state = DataOf(L);
  return state ? state->awesome : nullptr;
}

}  // extern "C"

namespace luart {

lua_State* NewState() {
  auto* data = new StateData();
  lua_State* L = lua_newstate(detail::Allocate, data);
  if (!L) {
    delete data;  // a state that was never made gave no block back with it
    return nullptr;
  }
  data->ownedByState = true;
  data->main = L;
  lua_atpanic(L, Panic);
  // Set before any coroutine is made: each takes its hook from the thread that makes it.
  lua_sethook(L, detail::TimeHook, LUA_MASKCOUNT, detail::kHookInterval);
  if (lua_cpcall(L, detail::OpenLibraries, nullptr) != 0) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

void SetMessageHandler(lua_State* L, lua_CFunction handler) {
  if (StateData* data = DataOf(L)) data->messageHandler = handler;
}

}  // namespace luart
