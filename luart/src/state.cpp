// state.cpp - script states over the fast heap, and the per-state pointer kept in the allocator's
// data: a userdata anchored in the registry, so it lives exactly as long as the state.
#include "luart/state.h"

#include <new>

#include "luart/fastheap.h"
#include "luart/loader.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace {

struct StateData {
  void* awesome = nullptr;
};

// The registry key of the state's data: the address of this object.
const char kStateDataKey = 0;

// Lua's allocator. The user data is the state's StateData (null while the state is being made) and
// is never read here: the last frees of lua_close come after the data's own block is gone.
void* Allocate(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    fast_free(block);
    return nullptr;
  }
  return fast_realloc(block, size);
}

StateData* DataOf(lua_State* L) {
  void* data = nullptr;
  if (lua_getallocf(L, &data) != Allocate) return nullptr;
  return static_cast<StateData*>(data);
}

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  platform::DebugOutput(platform::FormatString(u"PANIC: unprotected error in call to Lua API (%hs)\n",
                                               message ? message : "error object is not a string"));
  return 0;
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

int Prepare(lua_State* L) {
  void* block = lua_newuserdata(L, sizeof(StateData));
  StateData* data = new (block) StateData();
  lua_pushlightuserdata(L, const_cast<char*>(&kStateDataKey));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_setallocf(L, Allocate, data);

  OpenLibrary(L, "", luaopen_base);
  OpenLibrary(L, LUA_LOADLIBNAME, luaopen_package);
  OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
  OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
  OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
  luart::OpenFileLoaders(L);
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
  lua_State* L = lua_newstate(Allocate, nullptr);
  if (!L) return nullptr;
  lua_atpanic(L, Panic);
  if (lua_cpcall(L, Prepare, nullptr) != 0) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

}  // namespace luart
