// Tests of the guard: a C++ exception leaving a bound function becomes a script error with its text
// after the function's destructors have run, and Lua's own errors pass through it unchanged; native
// code run under Protect gets its errors back as a status.
#include "luart/guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ScriptState.h"

namespace {

using luarttest::ScriptState;

int g_destroyed = 0;

struct Tracked {
  ~Tracked() { ++g_destroyed; }
};

int ThrowsStdException(lua_State*) {
  Tracked alive;
  throw std::runtime_error("disk on fire");
}

int ThrowsSomethingElse(lua_State*) {
  Tracked alive;
  throw 42;
}

int RaisesScriptError(lua_State* L) {
  Tracked alive;
  return luaL_error(L, "bad value %d", 7);
}

int ReturnsTwo(lua_State* L) {
  lua_pushinteger(L, 1);
  lua_pushinteger(L, 2);
  return 2;
}

class Guard : public testing::Test {
 protected:
  void SetUp() override {
    g_destroyed = 0;
    lua_register(L, "throws", luart::Guarded<ThrowsStdException>);
    lua_register(L, "throwsint", luart::Guarded<ThrowsSomethingElse>);
    lua_register(L, "raises", luart::Guarded<RaisesScriptError>);
    lua_register(L, "two", luart::Guarded<ReturnsTwo>);
  }
  ScriptState L;
};

TEST_F(Guard, CppExceptionsBecomeScriptErrorsWithTheirText) {
  EXPECT_EQ(L.Run("local ok, message = pcall(throws)\n"
                  "assert(not ok and message == 'disk on fire', message)\n"
                  "ok, message = pcall(throwsint)\n"
                  "assert(not ok and message == 'unknown C++ exception', message)\n"
                  "local a, b = two()\n"
                  "assert(a == 1 and b == 2)"),
            "");
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(L.Run("throws()"), "disk on fire");  // through a protected call made by C++ as well
  EXPECT_EQ(L.Run("assert(select('#', two()) == 2)"), "");  // the state goes on working
}

// Counts the calls of the message handler and passes the message on.
int g_handled = 0;
int CountingHandler(lua_State*) {
  ++g_handled;
  return 1;
}

TEST_F(Guard, ScriptErrorsPassThroughOnce) {
  g_handled = 0;
  lua_pushcfunction(L, CountingHandler);
  lua_getglobal(L, "raises");
  ASSERT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
  EXPECT_STREQ(lua_tostring(L, -1), "bad value 7");
  EXPECT_EQ(g_handled, 1);
  EXPECT_EQ(g_destroyed, 1);
  lua_settop(L, 0);

  // The lambda form, with a C++ exception: the handler sees it once too.
  lua_pushcfunction(L, CountingHandler);
  lua_pushcfunction(L, [](lua_State* S) {
    return luart::Guard(S, []() -> int { throw std::out_of_range("index out of range"); });
  });
  ASSERT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
  EXPECT_STREQ(lua_tostring(L, -1), "index out of range");
  EXPECT_EQ(g_handled, 2);
}

TEST_F(Guard, ProtectGivesErrorsBackAsAStatus) {
  EXPECT_EQ(luart::Protect(L, [](lua_State* S) {
              lua_pushnumber(S, 1);
              lua_setglobal(S, "set");
              lua_pushnumber(S, 2);  // left behind: dropped
            }),
            0);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(L.Run("assert(set == 1)"), "");

  EXPECT_EQ(luart::Protect(L, [](lua_State* S) { luaL_error(S, "no room"); }), LUA_ERRRUN);
  EXPECT_STREQ(lua_tostring(L, -1), "no room");
  lua_pop(L, 1);
  EXPECT_EQ(luart::Protect(L, [](lua_State*) {
              Tracked alive;
              throw std::runtime_error("disk on fire");
            }),
            LUA_ERRRUN);
  EXPECT_STREQ(lua_tostring(L, -1), "disk on fire");
  EXPECT_EQ(g_destroyed, 1);
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
