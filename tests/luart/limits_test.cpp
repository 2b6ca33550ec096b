// Tests of the bounds scripts run within: the memory all states hold together (a script that takes
// it all gets "not enough memory" in its own pcall, while the engine's pushes between calls still
// fit) and the time one call may run (under a virtual clock the script itself moves: a loop is
// stopped with a message naming its function and object however the script catches errors, and the
// next call runs normally).
#include "luart/limits.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptState.h"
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
    EXPECT_EQ(Call(L, "return string.rep('y', 1000000)"), "not enough memory");

    // Between calls the engine pushes its arguments within the reserve; no error is left unprotected.
    const std::string big(size_t(1) << 20, 'z');
    lua_pushlstring(L, big.data(), big.size());
    lua_setglobal(L, "pushed");

    // Once the script lets go, it allocates again.
    EXPECT_EQ(Call(L, "hog = nil pushed = nil collectgarbage() local s = string.rep('y', 1000000)"), "");
    EXPECT_EQ(Call(L, "local t = {} for i = 1, 1e9 do t[i] = {} end"), "not enough memory");
  }
  luart::SetMemoryLimit(limit);
  EXPECT_EQ(luart::MemoryInUse(), before) << "closing a state gives back what it held";
}

class TimeLimit : public testing::Test {
 protected:
  TimeLimit() {
    luart::SetTimeLimit(1000);
    lua_pushlightuserdata(L, &clock);
    lua_pushcclosure(L, Advance, 1);
    lua_setglobal(L, "advance");
  }
  ~TimeLimit() override {
    luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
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

}  // namespace
