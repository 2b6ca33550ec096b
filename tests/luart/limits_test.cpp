// Tests of the bounds scripts run within: the memory all states hold together (a script that takes
// it all gets "not enough memory" in its own pcall, while the engine's pushes between calls are
// never refused, and a pushing call pushes all its values or, past the ceiling, none), the time one call may run
// (under a virtual clock the script itself moves: a loop is stopped with a message naming its
// function and object however the script catches errors, a finaliser that never returns is stopped
// as well, short finalisers start only while their call has time, and the next call runs normally)
// and the time all the calls of a frame may run (finalisers between calls and at the close, and a
// short handler's long search, are charged to it).
#include "luart/limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptState.h"
#include "luart/state.h"
#include "support/ScopedVirtualClock.h"

namespace {

using luarttest::Call;
using luarttest::ScriptState;

// Calls the global function `name`, with `argument` (a light userdata) when it is not null.
std::string CallGlobal(lua_State* L, const char* name, void* argument = nullptr) {
  lua_getglobal(L, name);
  if (argument) lua_pushlightuserdata(L, argument);
  if (luart::ProtectedCall(L, argument ? 1 : 0, 0, 0) == 0) return "";
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

TEST(MemoryLimit, AScriptThatTakesItAllFailsInItsOwnPcallAndTheEngineStillPushes) {
  const size_t before = luart::MemoryInUse();
  const size_t limit = luart::MemoryLimit();
  {
    ScriptState L;
    luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(4) << 20));
    ASSERT_EQ(Call(L, "hog = {}\n"
                      "local ok, message = pcall(function()\n"
                      "  for i = 1, 1e9 do hog[i] = string.rep('x', 4096) .. i end\n"
                      "end)\n"
                      "assert(not ok and message == 'not enough memory', message)"),
              "");
    EXPECT_LE(luart::MemoryInUse(), luart::MemoryLimit());
    // The engine's call ends with the error said where the script was refused, and how much.
    const std::string refused = Call(L, "return string.rep('y', 1000000)");
    EXPECT_EQ(refused.rfind("test:1: not enough memory (the scene holds ", 0), 0u) << refused;
    EXPECT_NE(refused.find(" MB limit)"), std::string::npos) << refused;

    // Between calls the engine's pushes are never refused; no error is left unprotected.
    const std::string big(size_t(32) << 20, 'z');
    lua_pushlstring(L, big.data(), big.size());
    lua_setglobal(L, "pushed");

    // Once the script lets go, it allocates again.
    EXPECT_EQ(Call(L, "hog = nil pushed = nil collectgarbage() local s = string.rep('y', 1000000)"), "");
    EXPECT_EQ(Call(L, "local t = {} for i = 1, 1e9 do t[i] = {} end").rfind("test:1: not enough memory (", 0), 0u);
  }
  luart::SetMemoryLimit(limit);
  EXPECT_EQ(luart::MemoryInUse(), before) << "closing a state gives back what it held";
}

// Pushes the global function named by `data` and, for "take", a 20 MB string: a PushedCall's push.
int PushGlobalCall(lua_State* L, void* data) {
  const std::string name = static_cast<const char*>(data);
  lua_getglobal(L, name.c_str());
  if (name != "take") return 0;
  const std::string big(size_t(20) << 20, 'x');
  lua_pushlstring(L, big.data(), big.size());
  return 1;
}

// Calls the global function `name` through a pushing call; "" on success, else the message.
std::string CallPushing(lua_State* L, const char* name, int results = 0) {
  const luart::PushedCall call{PushGlobalCall, const_cast<char*>(name), results};
  if (luart::ProtectedCall(L, call, 0) == 0) return "";
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

// A pushing call past the ceiling pushes nothing and calls nothing; under it, it pushes all its
// values, whatever they take, and the call runs.
TEST(MemoryLimit, APushingCallPushesAllOrNothing) {
  const size_t limit = luart::MemoryLimit();
  {
    ScriptState L;
    ASSERT_EQ(Call(L, "function take(s) taken = #s end"), "");
    luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(1) << 20));
    EXPECT_EQ(CallPushing(L, "take"), "") << "the 20 MB argument is pushed whole";
    lua_getglobal(L, "taken");
    EXPECT_EQ(lua_tonumber(L, -1), 20 << 20);
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "taken");
    luart::SetMemoryLimit(luart::MemoryInUse() - 1);
    const std::string refused = CallPushing(L, "take");
    EXPECT_EQ(refused.rfind("not enough memory to call a handler (the scene holds ", 0), 0u) << refused;
    lua_getglobal(L, "taken");
    EXPECT_TRUE(lua_isnil(L, -1)) << "the handler was not called";
    lua_pop(L, 1);
    luart::SetMemoryLimit(limit);
    EXPECT_EQ(CallPushing(L, "take"), "");
  }
  luart::SetMemoryLimit(limit);
}

TEST(PushedCall, APushThatFindsNothingToCallGivesNoResults) {
  ScriptState L;
  const luart::PushedCall nothing{[](lua_State*, void*) { return -1; }, nullptr, 2};
  ASSERT_EQ(luart::ProtectedCall(L, nothing, 0), 0);
  EXPECT_TRUE(lua_isnil(L, -1) && lua_isnil(L, -2));
  lua_pop(L, 2);
  EXPECT_EQ(lua_gettop(L), 0);
}

// A pushing call's own copies of what it passes stay out of its results, however many there are.
TEST(PushedCall, AllTheResultsComeBackAndNothingElse) {
  ScriptState L;
  ASSERT_EQ(Call(L, "function three(a, b) return a, b, 3 end"), "");
  const int top = lua_gettop(L);
  const luart::PushedCall call{[](lua_State* state, void*) {
                                 lua_getglobal(state, "three");
                                 lua_pushnumber(state, 1);
                                 lua_pushnumber(state, 2);
                                 return 2;
                               },
                               nullptr, LUA_MULTRET};
  ASSERT_EQ(luart::ProtectedCall(L, call, 0), 0);
  ASSERT_EQ(lua_gettop(L), top + 3);
  EXPECT_EQ(lua_tonumber(L, -3), 1);
  EXPECT_EQ(lua_tonumber(L, -2), 2);
  EXPECT_EQ(lua_tonumber(L, -1), 3);
  lua_settop(L, top);
}

// The finalisers' messages, as the state's message handler reports them.
std::vector<std::string> g_reported;
int Record(lua_State* L) {
  g_reported.push_back(lua_tostring(L, -1));
  return 1;
}

class TimeLimit : public testing::Test {
 protected:
  TimeLimit() {
    luart::SetTimeLimit(1000);
    luart::SetFrameTimeLimit(0);  // only the frame's own test bounds the frame
    lua_pushlightuserdata(L, &clock);
    lua_pushcclosure(L, Advance, 1);
    lua_setglobal(L, "advance");
    g_reported.clear();
    luart::SetMessageHandler(L, Record);
  }
  ~TimeLimit() override {
    luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
    luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
    luart::SetValueDescriber(nullptr);
  }

  // advance (ms): moves the test's clock, as time spent would.
  static int Advance(lua_State* L) {
    static_cast<t7test::ScopedVirtualClock*>(lua_touserdata(L, lua_upvalueindex(1)))
        ->Advance(static_cast<uint32_t>(lua_tointeger(L, 1)));
    return 0;
  }

  t7test::ScopedVirtualClock clock;
  ScriptState L;
};

TEST_F(TimeLimit, AnEndlessLoopIsStoppedWithItsFunctionNamedWhateverTheScriptCatches) {
  ASSERT_EQ(Call(L, "function spin() while true do advance(10) end end\n"
                    "function stubborn()\n"  // its own pcalls catch the error, and it loops on
                    "  while true do pcall(function() while true do advance(10) end end) end\n"
                    "end\n"
                    "function inner()\n"  // the same, inside a coroutine
                    "  coroutine.wrap(function() stubborn() end)()\n"
                    "end\n"
                    "function handler()\n"  // an error handler of its own, which loops as well
                    "  while true do xpcall(spin, function() while true do advance(10) end end) end\n"
                    "end"),
            "");
  for (const char* name : {"spin", "stubborn", "inner", "handler"}) {
    const std::string message = CallGlobal(L, name);
    EXPECT_NE(message.find("ran longer than 1000 ms and was stopped"), std::string::npos) << name << ": " << message;
    EXPECT_NE(message.find("function <test:"), std::string::npos) << name << ": " << message;
  }
  EXPECT_EQ(CallGlobal(L, "spin").find("function <test:1> ran longer"), 0u);
  ASSERT_EQ(Call(L, "function count() local n = 0 for i = 1, 100000 do n = n + i end assert(n == 5000050000) end"), "");
  EXPECT_EQ(CallGlobal(L, "count"), "") << "the next call has a time of its own";
}

TEST_F(TimeLimit, TheObjectAFunctionWasCalledForIsNamedAndZeroMeansNoLimit) {
  luart::SetValueDescriber([](lua_State* L, int index) -> std::string {
    return lua_type(L, index) == LUA_TLIGHTUSERDATA ? "the test's object" : "";
  });
  ASSERT_EQ(Call(L, "function spin(object) while true do advance(10) end end\n"
                    "function walk() for i = 1, 1000 do advance(100) end end"),
            "");
  int object = 0;
  EXPECT_EQ(CallGlobal(L, "spin", &object), "function <test:1> for the test's object ran longer than 1000 ms and was stopped");
  EXPECT_NE(CallGlobal(L, "walk"), "");
  luart::SetTimeLimit(0);
  EXPECT_EQ(CallGlobal(L, "walk"), "") << "100 seconds, and no limit";
}

// The object the engine called a handler for is named from what the pushing call passed, whether
// the handler names its parameters or not (a context value first, which the describer does not
// know, then the object); the pushing call's own value is no argument.
int g_object = 0;
int PushWithObject(lua_State* L, void* data) {
  lua_getglobal(L, static_cast<const char*>(data));
  lua_newtable(L);
  lua_pushlightuserdata(L, &g_object);
  return 2;
}

TEST_F(TimeLimit, TheObjectAPushingCallPassedIsNamedWhateverTheHandlerCallsItsParameters) {
  luart::SetValueDescriber([](lua_State* L, int index) -> std::string {
    return lua_type(L, index) == LUA_TLIGHTUSERDATA ? "the test's object" : "";
  });
  ASSERT_EQ(Call(L, "function bare() while true do advance(10) end end\n"
                    "function varargs(...) while true do advance(10) end end\n"
                    "function named(context, node) while true do advance(10) end end"),
            "");
  int line = 0;
  for (const char* name : {"bare", "varargs", "named"}) {
    const luart::PushedCall call{PushWithObject, const_cast<char*>(name), 0};
    ASSERT_NE(luart::ProtectedCall(L, call, 0), 0) << name;
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "function <test:" + std::to_string(++line) +
                                                    "> for the test's object ran longer than 1000 ms and was stopped");
    lua_pop(L, 1);
  }
  EXPECT_EQ(CallPushing(L, "bare"), "function <test:1> ran longer than 1000 ms and was stopped");
}

TEST_F(TimeLimit, TheLevelOfAPushingCallIsNotTheHandlerNamed) {
  ASSERT_EQ(Call(L, "function spin() while true do advance(10) end end"), "");
  EXPECT_EQ(CallPushing(L, "spin"), "function <test:1> ran longer than 1000 ms and was stopped");
}

// Calls each of its arguments in turn, each in a protected call of its own, as the engine calls the
// functions connected to an event: a native whose calls are not stopped by what stops one of them.
int CallEach(lua_State* L) {
  for (int i = 1, top = lua_gettop(L); i <= top; ++i) {
    lua_pushvalue(L, i);
    if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
  }
  return 0;
}

int g_counted = 0;
int CountCall(lua_State*) {
  ++g_counted;
  return 0;
}

// Once a call's time is spent, every function called in it is stopped as it is called: a native
// one too, which runs no instruction where the count hook could stop it.
TEST_F(TimeLimit, OnceTheTimeIsSpentEveryCallIsStoppedNativeOnesToo) {
  lua_register(L, "each", CallEach);
  lua_register(L, "count", CountCall);
  ASSERT_EQ(Call(L, "function spin() while true do advance(10) end end"), "");
  g_counted = 0;
  EXPECT_EQ(Call(L, "each(count, spin, count, count)"), "chunk <test> ran longer than 1000 ms and was stopped");
  EXPECT_EQ(g_counted, 1) << "only the call before the time was spent";
  EXPECT_EQ(Call(L, "each(count, count)"), "");
  EXPECT_EQ(g_counted, 3) << "the next call runs normally";
}

// Lua runs finalisers with the hooks off; a script's finaliser runs where they are on, inside the
// call that collected (whose time it spends, so that call is stopped too) or as a call of its own.
TEST_F(TimeLimit, AFinaliserThatNeverReturnsIsStoppedAsACallIs) {
  ASSERT_EQ(Call(L, "function spinner()\n"
                    "  getmetatable(newproxy(true)).__gc = function() for i = 1, 1e7 do advance(10) end done = true end\n"
                    "end"),
            "");
  const std::string stopped = "finaliser function <test:2> ran longer than 1000 ms and was stopped";
  EXPECT_EQ(Call(L, "spinner() collectgarbage() collectgarbage()"), stopped);
  EXPECT_EQ(g_reported, std::vector<std::string>{stopped});

  ASSERT_EQ(Call(L, "spinner()"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);  // between calls
  EXPECT_EQ(g_reported, (std::vector<std::string>{stopped, stopped}));
  EXPECT_EQ(L.Run("assert(done == nil)"), "");
  ASSERT_EQ(Call(L, "function count() local n = 0 for i = 1, 100000 do n = n + i end end"), "");
  EXPECT_EQ(CallGlobal(L, "count"), "") << "the next call has a time of its own";
}

// Finalisers of a few instructions each, on threads of their own, never reach the count hook: each
// looks at the clock of the call it runs in, and once that call's time is spent the rest are not
// run (reported once, with the call's stop).
TEST_F(TimeLimit, ShortFinalisersRunOnlyWhileTheirCallHasTime) {
  ASSERT_EQ(Call(L, "ran = 0\n"
                    "local b = newproxy(true)\n"
                    "getmetatable(b).__gc = function() ran = ran + 1 advance(1) end\n"
                    "held = {} for i = 1, 5000 do held[i] = newproxy(b) end"),
            "");
  const std::string stopped = "chunk <test> ran longer than 1000 ms and was stopped";
  EXPECT_EQ(Call(L, "held = nil collectgarbage() after = true"), stopped);
  EXPECT_EQ(L.Run("assert(after == nil) assert(ran == 1000, ran)"), "");
  EXPECT_EQ(g_reported, std::vector<std::string>{stopped});
  ASSERT_EQ(Call(L, "function count() local n = 0 for i = 1, 100000 do n = n + i end end"), "");
  EXPECT_EQ(CallGlobal(L, "count"), "") << "the next call has a time of its own";
}

// Outside any call each finaliser is a call of its own, charged to the frame: a collection between
// calls, or the state's closing, runs finalisers until the frame's time is spent.
TEST_F(TimeLimit, ShortFinalisersBetweenCallsAndAtTheCloseRunOnlyWhileTheFrameHasTime) {
  luart::SetFrameTimeLimit(3000);
  const char* make = "ran = 0\n"
                     "local b = newproxy(true)\n"
                     "getmetatable(b).__gc = function() ran = ran + 1 advance(1) end\n"
                     "held = {} for i = 1, 5000 do held[i] = newproxy(b) end\n"
                     "held = nil";
  const std::string stopped = "finaliser function <test:3> was stopped: the frame's scripts ran longer than 3000 ms";
  luart::BeginFrame();
  ASSERT_EQ(Call(L, make), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(L.Run("assert(ran == 3000, ran)"), "");
  EXPECT_EQ(g_reported, std::vector<std::string>{stopped});

  lua_State* closing = luart::NewState();
  luart::SetMessageHandler(closing, Record);
  lua_pushlightuserdata(closing, &clock);
  lua_pushcclosure(closing, Advance, 1);
  lua_setglobal(closing, "advance");
  luart::BeginFrame();
  ASSERT_EQ(Call(closing, make), "");
  g_reported.clear();
  lua_close(closing);
  EXPECT_EQ(g_reported, std::vector<std::string>{stopped});
  EXPECT_EQ(clock.MonotonicNanoseconds(), int64_t(6000) * 1000000) << "three seconds of each frame";
}

// Forty handlers that each loop for ever: the first ones run for the call's time, until the
// frame's is spent; each one after is stopped at its first look at the clock, while a short one
// still runs; the next frame has its full time again.
TEST_F(TimeLimit, TheCallsOfAFrameShareItsTime) {
  luart::SetFrameTimeLimit(3000);
  ASSERT_EQ(Call(L, "function spin() while true do advance(1) end end\n"
                    "function short() done = (done or 0) + 1 end"),
            "");
  luart::BeginFrame();
  const std::string callStop = "function <test:1> ran longer than 1000 ms and was stopped";
  const std::string frameStop = "function <test:1> was stopped: the frame's scripts ran longer than 3000 ms";
  int callStops = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string message = CallGlobal(L, "spin");
    if (i == 0) {
      EXPECT_EQ(message, callStop);
    } else if (i >= 10) {
      EXPECT_EQ(message, frameStop) << i;
    }
    callStops += message == callStop;
    EXPECT_TRUE(message == callStop || message == frameStop) << message;
  }
  EXPECT_LE(callStops, 3);
  EXPECT_EQ(CallGlobal(L, "short"), "");

  luart::BeginFrame();
  EXPECT_EQ(CallGlobal(L, "spin"), callStop);
}

// A handler of a few instructions whose one native call, a long search, takes its time: the search
// looks at the clock, so the first call's time is charged to the frame (ran past its own second) and
// every later call of the frame is stopped at its search's first look. (The replacement is the
// native `advance`, a millisecond for each match, where the count hook never runs.)
TEST_F(TimeLimit, AFramesShortCallsAreChargedForTheirLongSearches) {
  luart::SetFrameTimeLimit(3000);
  ASSERT_EQ(Call(L, "ones = string.rep('1', 2^20)\n"
                    "function search() ones:gsub('1', advance) end"),
            "");
  luart::BeginFrame();
  EXPECT_EQ(CallGlobal(L, "search"), "function <test:2> ran longer than 1000 ms and was stopped");
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(CallGlobal(L, "search"), "function <test:2> was stopped: the frame's scripts ran longer than 3000 ms") << i;
}

}  // namespace
