// Tests of the globals the engine sets and clears: a cleared global reads nil in the next call of
// the engine, whether the state is closing (the clear waits until then) or not, past a metatable of
// the globals, and a global set again after it was cleared keeps its new value; in a closing state,
// a clear made from inside a running call holds at once.
#include "luart/globals.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptState.h"

namespace {

using luarttest::Call;
using luarttest::ScriptState;

TEST(Globals, AClearedGlobalReadsNilInTheNextCallWhetherOrNotTheStateIsClosing) {
  const struct {
    const char* what;
    bool closing;
    const char* before;  // run before the global is set and cleared
    bool setAgain;       // the engine sets the global again (to 2) after clearing it
    const char* check;
  } cases[] = {
      {"an open state", false, "", false, "assert(rawget(_G, 'été') == nil)"},
      {"a closing state", true, "", false, "assert(rawget(_G, 'été') == nil)"},
      {"a closing state, the name set again", true, "", true, "assert(rawget(_G, 'été') == 2)"},
      {"a closing state whose globals have a metatable", true,
       "setmetatable(_G, {__newindex = function() error('read only') end, __index = function() return 'meta' end})",
       false, "assert(rawget(_G, 'été') == nil and _G['été'] == 'meta')"},
  };
  for (const auto& c : cases) {
    ScriptState L;
    ASSERT_EQ(Call(L, c.before), "") << c.what;
    if (c.closing) luart::MarkClosing(L);
    lua_pushnumber(L, 1);
    luart::SetGlobal(L, u"été");
    luart::ClearGlobal(L, u"été");
    if (c.setAgain) {
      lua_pushnumber(L, 2);
      luart::SetGlobal(L, u"été");
    }
    EXPECT_EQ(lua_gettop(L), 0) << c.what;
    EXPECT_EQ(Call(L, c.check), "") << c.what;
  }
}

int Clear(lua_State* L) {
  luart::ClearGlobal(L, u"a");
  return 0;
}

TEST(Globals, AClearMadeWhileACallRunsHoldsAtOnceInAClosingState) {
  ScriptState L;
  luart::MarkClosing(L);
  lua_pushcfunction(L, Clear);
  luart::SetGlobal(L, u"clear");
  EXPECT_EQ(Call(L, "a = 1 clear() assert(a == nil)"), "");
  EXPECT_EQ(Call(L, "a = 1 coroutine.wrap(function() clear() assert(a == nil) end)()"), "");
}

}  // namespace
