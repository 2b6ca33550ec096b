// finalisers.cpp - views of userdata metatables for scripts, and the runtime's "__gc" that runs a
// script's finaliser as a timed call on a thread of its own, when time is left and not too deep.
#include "finalisers.h"

#include <cstring>
#include <string>

#include "StateData.h"

namespace luart::detail {
namespace {

// In a metatable: the script's finaliser (the key's address, a light userdata).
const char kFinaliserKey = 0;
// In the registry: the views made, weak both ways (metatable -> view).
const char kViewsKey = 0;

void PushKey(lua_State* L, const char& key) { lua_pushlightuserdata(L, const_cast<char*>(&key)); }

bool IsGcKey(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  size_t length = 0;
  const char* key = lua_tolstring(L, index, &length);
  return length == 4 && std::memcmp(key, "__gc", 4) == 0;
}

// Raises its argument: the error reported for a finaliser that was not run.
int RaiseArgument(lua_State* L) { return lua_error(L); }

// Calls the function just below the top of L with the value on top (both taken) on a thread of its
// own, where the count hook runs, as the state's finaliser; the message handler reports its error.
void CallOnThread(lua_State* L, StateData* data) {
  lua_State* thread = lua_newthread(L);
  lua_insert(L, -3);  // kept on L's stack while it runs
  int handler = 0;
  if (data->messageHandler) {
    lua_pushcfunction(L, data->messageHandler);
    lua_insert(L, -3);
    handler = 1;
  }
  lua_xmove(L, thread, handler + 2);
  lua_State* outer = data->finaliser;
  data->finaliser = thread;
  // An error has been reported by the handler; it stays on the thread, which goes with it.
  lua_pcall(thread, 1, 0, handler);
  data->finaliser = outer;
}

// A finaliser is not run: the state's message handler reports `message` as its error, unless a
// finaliser not run was reported and none has run since.
void Refuse(lua_State* L, StateData* data, const std::string& message) {
  if (data->refusalReported || !data->messageHandler) return;
  data->refusalReported = true;
  lua_pushcfunction(L, RaiseArgument);
  lua_pushlstring(L, message.data(), message.size());
  CallOnThread(L, data);
}

// A script's finaliser running, as a timed call nested in those running: ends it however the call
// ends (making its thread may raise a memory error).
class RunningFinaliser {
 public:
  explicit RunningFinaliser(StateData* data) : m_data(data) { ++data->finaliserDepth; }
  ~RunningFinaliser() {
    --m_data->finaliserDepth;
    LeaveTimedCall(m_data);
  }
  RunningFinaliser(const RunningFinaliser&) = delete;
  RunningFinaliser& operator=(const RunningFinaliser&) = delete;

 private:
  StateData* m_data;
};

// The "__gc" of a metatable given a script's finaliser: runs it with the userdata, as a timed call,
// unless that call's time is spent or finalisers already run too deep inside one another.
int RunFinaliser(lua_State* L) {
  StateData* data = DataOf(L);
  if (!data || !lua_getmetatable(L, 1)) return 0;
  PushKey(L, kFinaliserKey);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) return 0;
  if (data->finaliserDepth == kMaxFinaliserDepth) {
    Refuse(L, data,
           "finaliser " + FunctionName(L, -1) + " was not run: finalisers ran nested more than " +
               std::to_string(kMaxFinaliserDepth) + " deep");
    return 0;
  }
  if (!EnterFinaliser(data, L)) {
    const std::string stop = data->stopMessage;  // the call's stop, or the finaliser's own
    LeaveTimedCall(data);
    Refuse(L, data, stop);
    return 0;
  }
  const RunningFinaliser running(data);
  data->refusalReported = false;
  lua_pushvalue(L, 1);
  CallOnThread(L, data);
  // A finaliser stopped by the time limit was reported so.
  if (data->expired) data->refusalReported = true;
  return 0;
}

// The view's "__index" (upvalue: the metatable): the metatable's field, its "__gc" the script's.
int ReadThrough(lua_State* L) {
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_tocfunction(L, -1) == RunFinaliser && IsGcKey(L, 2)) {
    PushKey(L, kFinaliserKey);
    lua_rawget(L, lua_upvalueindex(1));
  }
  return 1;
}

// The view's "__newindex" (upvalue: the metatable): a finaliser is kept aside, the runtime's "__gc"
// taking its place. A native "__gc" other than the runtime's is the engine's, which lets go of its
// objects: it stays.
int WriteThrough(lua_State* L) {
  lua_settop(L, 3);
  const int metatable = lua_upvalueindex(1);
  if (IsGcKey(L, 2)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, metatable);
    const lua_CFunction collector = lua_tocfunction(L, -1);
    if (collector && collector != RunFinaliser)
      return luaL_error(L, "this metatable's \"__gc\" is the engine's own and can't be replaced");
    lua_pop(L, 1);
    const bool given = !lua_isnil(L, 3);
    PushKey(L, kFinaliserKey);
    lua_pushvalue(L, 3);
    lua_rawset(L, metatable);
    if (given) {
      lua_pushcfunction(L, RunFinaliser);
      lua_replace(L, 3);
    }
  }
  // Not rawset: Lua caches the absence of some metamethods in the table (its "__gc" among them),
  // and only an assignment clears that cache. The metatable has no metatable of its own.
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_settable(L, metatable);
  return 0;
}

// getmetatable (value): as the stock one, but a userdata's metatable is given as its view.
int GetMetatable(lua_State* L) {
  luaL_checkany(L, 1);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  if (luaL_getmetafield(L, 1, "__metatable") || lua_type(L, 1) != LUA_TUSERDATA) return 1;
  const int metatable = lua_gettop(L);
  PushKey(L, kViewsKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const int views = lua_gettop(L);
  lua_pushvalue(L, metatable);
  lua_rawget(L, views);
  if (lua_istable(L, -1)) return 1;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 2);
  lua_pushvalue(L, metatable);
  lua_pushcclosure(L, ReadThrough, 1);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, metatable);
  lua_pushcclosure(L, WriteThrough, 1);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, metatable);
  lua_pushvalue(L, -2);
  lua_rawset(L, views);
  return 1;
}

}  // namespace

void OpenFinalisers(lua_State* L) {
  PushKey(L, kViewsKey);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "kv");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, GetMetatable);
  lua_setfield(L, LUA_GLOBALSINDEX, "getmetatable");
}

}  // namespace luart::detail
