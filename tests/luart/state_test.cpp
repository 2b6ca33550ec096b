// Tests of script states: the per-state pointer seen from every coroutine, the libraries a state
// has, the fast heap getting back every byte when a state closes, and the report of an unprotected
// error.
#include "luart/state.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "luart/fastheap.h"
#include "ScriptState.h"

namespace {

using luarttest::ScriptState;

// Appends the calling thread's per-state pointer to the global table "seen".
int RecordAwesomeData(lua_State* L) {
  lua_getglobal(L, "seen");
  lua_pushlightuserdata(L, lua_getawesomedata(L));
  lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  return 0;
}

TEST(ScriptState, AwesomeDataIsSharedByEveryCoroutine) {
  ScriptState L;
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(lua_getawesomedata(L), nullptr);

  int context = 0;
  lua_State* thread = lua_newthread(L);
  lua_setawesomedata(thread, &context);  // set through a coroutine, seen by the main state
  EXPECT_EQ(lua_getawesomedata(L), &context);

  lua_register(L, "record", RecordAwesomeData);
  ASSERT_EQ(L.Run("seen = {}\n"
                  "record()\n"
                  "coroutine.wrap(function() record(); coroutine.wrap(function() record() end)() end)()"),
            "");
  lua_getglobal(L, "seen");
  ASSERT_EQ(lua_objlen(L, -1), 3u);
  for (int i = 1; i <= 3; ++i) {
    lua_rawgeti(L, -1, i);
    EXPECT_EQ(lua_touserdata(L, -1), &context) << "call " << i;
    lua_pop(L, 1);
  }
}

TEST(ScriptState, StatesOfOtherMakersHaveNoAwesomeData) {
  lua_State* L = luaL_newstate();
  int context = 0;
  lua_setawesomedata(L, &context);
  EXPECT_EQ(lua_getawesomedata(L), nullptr);
  lua_close(L);
}

TEST(ScriptState, HasTheEngineLibrariesAndNoHostAccess) {
  ScriptState L;
  EXPECT_EQ(L.Run("assert(type(print) == 'function' and type(coroutine.wrap) == 'function')\n"
                  "assert(type(require) == 'function' and type(package.loaders) == 'table')\n"
                  "assert(string.format('%d', 7) == '7' and math.floor(2.5) == 2)\n"
                  "assert(table.concat({1, 2}, ',') == '1,2')\n"
                  "assert(io == nil and os == nil and debug == nil)\n"
                  "assert(package.path == '\\\\?.lua' and package.cpath == nil)"),
            "");
}

TEST(ScriptState, ScriptsReachNoCLibrary) {
  ScriptState L;
  EXPECT_EQ(L.Run("assert(package.loadlib == nil and loadlib == nil)\n"
                  "assert(#package.loaders == 2 and package.loaders[3] == nil)"),
            "");
  // Even a C library on the search path of a script is not loaded.
  const std::string missing = L.Run("package.cpath = '/usr/lib/x86_64-linux-gnu/?.so'\nrequire 'liblua5.1-c++'");
  EXPECT_NE(missing.find("module 'liblua5.1-c++' not found"), std::string::npos) << missing;
  EXPECT_EQ(missing.find(".so'"), std::string::npos) << missing;
}

TEST(ScriptState, ClosingGivesEveryByteBackToTheFastHeap) {
  const size_t before = GetTotalMemoryAllocate();
  {
    ScriptState L;
    lua_setawesomedata(L, &L);
    ASSERT_EQ(L.Run("t = {}\n"
                    "for i = 1, 1000 do t[i] = string.rep('x', i) end\n"
                    "co = coroutine.create(function() coroutine.yield(t) end)\n"
                    "coroutine.resume(co)"),
              "");
    EXPECT_GT(GetTotalMemoryAllocate(), before + 500000);
  }
  EXPECT_EQ(GetTotalMemoryAllocate(), before);
}

TEST(ScriptStateDeathTest, AnUnprotectedErrorIsReportedBeforeTheProcessEnds) {
  EXPECT_EXIT(
      {
        ScriptState L;
        luaL_error(L, "nobody catches this");
      },
      testing::ExitedWithCode(EXIT_FAILURE), "PANIC: unprotected error in call to Lua API \\(nobody catches this\\)");
}

}  // namespace
