// Benchmarks of the script bindings, each engine path beside its floor in the same run:
// - BM_BoundMethodCall against BM_HandWrittenMethodFloor: a script calling a bound method
//   (v:GetX() on a Vector3: the member found through the class metatable, the object's type
//   checked, the C++ member called, its result pushed) against the same call written by hand (a
//   userdata whose metatable's "__index" table holds the method, which checks the userdata's
//   metatable and calls the member). Goal: within 1.3x of the floor.
// - BM_EventIntoScriptSlot against BM_ProtectedPushPcallFloor: an engine event with one int argument
//   firing into one script slot (the slot's owning-thread check, the function fetched through its
//   reference, the function and argument pushed inside the protected call, as every push into a
//   script is, the call with the state's error handler) against the same protected call written
//   by hand: a native function that pushes the function and the argument and calls it, run by
//   lua_pcall. Goal: within 2x of the floor. BM_BarePcall, a bare lua_pcall with the function and
//   argument pushed outside the protection, is shown beside it without a goal.
// BM_BareNativeCall (a native function called with the object, no member lookup, no type check)
// shows the cost of the script loop and call alone; it is not a floor.
#include <benchmark/benchmark.h>

#include "luart/boundary.h"

#include <string>

#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/LuaStatePool.h"

namespace {

constexpr int kCallsPerLoop = 1000;

struct State {
  State() : L(LuaStatePool::CreateState()) { luaopen_tessel7(L); }
  ~State() { LuaStatePool::CloseState(L); }
  void Run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) != 0) lua_pop(L, 1);
  }
  lua_State* L;
};

int Bare(lua_State* L) {
  lua_pushnumber(L, lua_isuserdata(L, 1) ? 1 : 0);
  return 1;
}

// Runs the global function "loop" once per iteration; it makes kCallsPerLoop calls.
void RunLoop(benchmark::State& bench, State& state) {
  for (auto _ : bench) {
    lua_getglobal(state.L, "loop");
    lua_call(state.L, 0, 0);
  }
  bench.SetItemsProcessed(bench.iterations() * kCallsPerLoop);
}

void BM_BoundMethodCall(benchmark::State& bench) {
  State state;
  state.Run("v = Vector3(1, 2, 3) v:GetX()\n"
            "function loop() for i = 1, " + std::to_string(kCallsPerLoop) + " do v:GetX() end end");
  RunLoop(bench, state);
}
BENCHMARK(BM_BoundMethodCall);

// The floor of a bound method: what any method on a script object has to do by hand. The object is
// a userdata holding the vector's pointer; its metatable's "__index" table holds the method, which
// checks the userdata's type (its metatable is the class's) and calls the C++ member.
constexpr const char* kFloorClass = "FloorVector3";

int FloorGetX(lua_State* L) {
  auto* const* box = static_cast<Vector3* const*>(luaL_checkudata(L, 1, kFloorClass));
  luart::PushFixed(L, (*box)->GetX().raw());
  return 1;
}

void BM_HandWrittenMethodFloor(benchmark::State& bench) {
  State state;
  Vector3 vector(1, 2, 3);
  *static_cast<Vector3**>(lua_newuserdata(state.L, sizeof(Vector3*))) = &vector;
  luaL_newmetatable(state.L, kFloorClass);
  lua_newtable(state.L);
  lua_pushcfunction(state.L, FloorGetX);
  lua_setfield(state.L, -2, "GetX");
  lua_setfield(state.L, -2, "__index");
  lua_setmetatable(state.L, -2);
  lua_setglobal(state.L, "v");
  state.Run("function loop() for i = 1, " + std::to_string(kCallsPerLoop) + " do v:GetX() end end");
  RunLoop(bench, state);
}
BENCHMARK(BM_HandWrittenMethodFloor);

void BM_BareNativeCall(benchmark::State& bench) {
  State state;
  lua_register(state.L, "bare", Bare);
  state.Run("v = Vector3(1, 2, 3)\n"
            "function loop() for i = 1, " + std::to_string(kCallsPerLoop) + " do bare(v) end end");
  RunLoop(bench, state);
}
BENCHMARK(BM_BareNativeCall);

void BM_EventIntoScriptSlot(benchmark::State& bench) {
  State state;
  ostrim::event<void (*)(int), 0> event;
  state.Run("function slot(n) last = n end");
  lua_getglobal(state.L, "slot");
  event.connect(ostrim::LuaObjectRef(ostrim::LuaObjectTable::GetProxy(state.L, -1)));
  lua_pop(state.L, 1);
  for (auto _ : bench) event.Fire(1);
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_EventIntoScriptSlot);

void BM_BarePcall(benchmark::State& bench) {
  State state;
  state.Run("function slot(n) last = n end");
  for (auto _ : bench) {
    lua_getglobal(state.L, "slot");
    lua_pushnumber(state.L, 1);
    if (lua_pcall(state.L, 1, 0, 0) != 0) lua_pop(state.L, 1);
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_BarePcall);

// The floor's native function, run under lua_pcall: it pushes the global "slot" and the number 1
// and calls it, as the engine's protected push does.
int PushAndCall(lua_State* L) {
  lua_getglobal(L, "slot");
  lua_pushnumber(L, 1);
  lua_call(L, 1, 0);
  return 0;
}

void BM_ProtectedPushPcallFloor(benchmark::State& bench) {
  State state;
  state.Run("function slot(n) last = n end");
  lua_pushcfunction(state.L, PushAndCall);
  const int pusher = luaL_ref(state.L, LUA_REGISTRYINDEX);
  for (auto _ : bench) {
    lua_rawgeti(state.L, LUA_REGISTRYINDEX, pusher);
    if (lua_pcall(state.L, 0, 0, 0) != 0) lua_pop(state.L, 1);
  }
  luaL_unref(state.L, LUA_REGISTRYINDEX, pusher);
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_ProtectedPushPcallFloor);

}  // namespace
