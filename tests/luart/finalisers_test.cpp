// Tests of the finalisers scripts give their userdata: a script sees a view of a userdata's
// metatable that reads and writes it as the metatable itself (its "__gc" included, unless that is
// a native collector of the engine's), its finaliser runs when the userdata is collected and when
// the state closes, a finaliser's error goes to the state's message handler instead of the code
// that happened to collect, and finalisers that collect run inside one another only a few deep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptState.h"
#include "luart/state.h"
#include "platform/thread.h"

namespace {

using luarttest::Call;
using luarttest::ScriptState;

std::vector<std::string> g_reported;

// The message handler: records the message and passes it on.
int Record(lua_State* L) {
  g_reported.push_back(lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1));
  return 1;
}

class Finalisers : public testing::Test {
 protected:
  Finalisers() {
    g_reported.clear();
    luart::SetMessageHandler(L, Record);
  }
  ScriptState L;
};

TEST_F(Finalisers, AViewReadsAndWritesTheMetatableItself) {
  EXPECT_EQ(L.Run("local u = newproxy(true)\n"
                  "local mt = getmetatable(u)\n"
                  "assert(type(mt) == 'table' and getmetatable(u) == mt, 'one view of one metatable')\n"
                  "mt.__index = function(_, key) return key .. '!' end\n"
                  "mt.__tostring = function() return 'a proxy' end\n"
                  "assert(u.x == 'x!' and tostring(u) == 'a proxy' and mt.__tostring() == 'a proxy')\n"
                  "local function finish() end\n"
                  "mt.__gc = finish\n"
                  "assert(mt.__gc == finish, 'its finaliser reads back as given')\n"
                  "assert(getmetatable(newproxy(u)) == mt, 'proxies made from it share it')\n"
                  "mt.__gc = nil assert(mt.__gc == nil)\n"
                  "assert(getmetatable(newproxy()) == nil and getmetatable(newproxy(false)) == nil)\n"
                  "assert(getmetatable('').__index == string, 'strings keep their metatable')\n"
                  "local t = setmetatable({}, {__metatable = 'locked'})\n"
                  "assert(getmetatable(t) == 'locked' and getmetatable(1) == nil)"),
            "");
}

TEST_F(Finalisers, AFinaliserRunsWhenItsUserdataIsCollected) {
  ASSERT_EQ(L.Run("finished = {}\n"
                  "local function make(name)\n"
                  "  local u = newproxy(true)\n"
                  "  getmetatable(u).__gc = function(self) finished[#finished + 1] = name .. ':' .. type(self) end\n"
                  "  return u\n"
                  "end\n"
                  "make('dropped') kept = make('kept') collectgarbage() collectgarbage()\n"
                  "assert(#finished == 1 and finished[1] == 'dropped:userdata', finished[1])\n"
                  "-- written past the view, a finaliser sets nothing\n"
                  "rawset(getmetatable(kept), '__gc', function() error('not a finaliser') end)"),
            "");
  ASSERT_EQ(L.Run("kept = nil collectgarbage() collectgarbage() assert(#finished == 2, #finished)"), "");
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(Finalisers, AFinalisersErrorIsReportedAndNotRaisedWhereTheCollectorRan) {
  // Each proxy is held until its finaliser is set: one no longer held may be collected before.
  ASSERT_EQ(L.Run("function make(message)\n"
                  "  local held = {}\n"
                  "  for i = 1, 100 do\n"
                  "    held[i] = newproxy(true)\n"
                  "    getmetatable(held[i]).__gc = function() error(message .. i, 0) end\n"
                  "  end\n"
                  "end"),
            "");
  EXPECT_EQ(Call(L, "collectgarbage('setpause', 0)\n"
                    "make('gc ')\n"
                    "for i = 1, 1000 do local t = {i} end\n"
                    "collectgarbage()\n"
                    "after = true"),
            "");
  lua_getglobal(L, "after");
  EXPECT_TRUE(lua_toboolean(L, -1)) << "the call that collected went on";
  lua_pop(L, 1);
  ASSERT_EQ(g_reported.size(), 100u);
  EXPECT_EQ(g_reported.front().rfind("gc ", 0), 0u) << g_reported.front();
  // The engine's own pushes between calls collect too, and nothing is raised at them.
  ASSERT_EQ(L.Run("make('late ')"), "");
  for (int i = 0; i < 10000; ++i) {
    lua_pushfstring(L, "pushed %d", i);
    lua_pop(L, 1);
  }
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(g_reported.size(), 200u);
  EXPECT_EQ(g_reported.back().rfind("late ", 0), 0u) << g_reported.back();
}

TEST_F(Finalisers, FinalisersRunWhenTheStateClosesTheirErrorsReported) {
  lua_State* state = luart::NewState();
  luart::SetMessageHandler(state, Record);
  ASSERT_EQ(luaL_dostring(state, "getmetatable(newproxy(true)).__gc = function() error('closing', 0) end\n"
                                 "keep = newproxy(true) getmetatable(keep).__gc = function() error('kept', 0) end"),
            0);
  lua_close(state);
  EXPECT_EQ(g_reported.size(), 2u);
}

// A finaliser that collects runs the finalisers still waiting inside itself, each on a thread of
// its own: ten thousand of them would nest as deep, and overflow the C stack long before. A few
// run nested; the rest are not run, and that is reported once.
TEST(NestedFinalisers, OnlyAFewRunInsideOneAnotherOnASmallStack) {
  std::string error = "not run";
  lua_Integer ran = -1;
  g_reported.clear();
  platform::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        ScriptState L;
        luart::SetMessageHandler(L, Record);
        error = Call(L, "ran = 0\n"
                        "local held = {}\n"
                        "for i = 1, 10000 do\n"
                        "  held[i] = newproxy(true)\n"
                        "  getmetatable(held[i]).__gc = function() ran = ran + 1 collectgarbage() end\n"
                        "end\n"
                        "held = nil\n"
                        "collectgarbage()");
        lua_getglobal(L, "ran");
        ran = lua_tointeger(L, -1);
        lua_pop(L, 1);
      },
      256 * 1024));
  ASSERT_TRUE(thread.Join(platform::kInfinite));
  EXPECT_EQ(error, "");
  EXPECT_GE(ran, 2);
  EXPECT_LE(ran, 16);
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_EQ(g_reported[0], "finaliser function <test:5> was not run: finalisers ran nested more than 8 deep");
}

// The metatable of an engine object has the engine's native "__gc", which lets go of the object:
// a script may not take it away, nor put a finaliser of its own in its place.
int g_collected = 0;
int CollectNative(lua_State*) {
  ++g_collected;
  return 0;
}

TEST_F(Finalisers, TheEnginesOwnCollectorIsNotReplacedThroughAView) {
  g_collected = 0;
  lua_newuserdata(L, 1);
  luaL_newmetatable(L, "test.native");
  lua_pushcfunction(L, CollectNative);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "native");
  EXPECT_EQ(L.Run("local mt = getmetatable(native)\n"
                  "local collect = mt.__gc\n"
                  "assert(type(collect) == 'function', 'the engine\\'s collector reads as it is')\n"
                  "for _, finaliser in ipairs({false, function() end, print}) do\n"
                  "  local ok, message = pcall(function() mt.__gc = finaliser or nil end)\n"
                  "  assert(not ok and message == 'test:5: this metatable\\'s \"__gc\" is the engine\\'s own and can\\'t be replaced', message)\n"
                  "end\n"
                  "assert(mt.__gc == collect)\n"
                  "mt.__index = {name = 'native'} assert(native.name == 'native', 'its other fields are written')\n"
                  "native = nil collectgarbage() collectgarbage()"),
            "");
  EXPECT_EQ(g_collected, 1);
  EXPECT_TRUE(g_reported.empty());
}

}  // namespace
