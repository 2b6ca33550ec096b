// Tests of protected calls and the error handler: the error trace with file and line, the completion
// callback after every call, errors raised as exceptions once the call has returned when the
// setting asks, running out of script memory reported as any error, error values that are not
// strings, and the navigated-out test.
#include <gtest/gtest.h>

#include <stdexcept>

#include "PooledState.h"
#include "luart/limits.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "support/TempDeviceRoot.h"
#include "support/Utf16File.h"
#include "tessel7/LuaLoadFile.h"
#include "tessel7/LuaProtectedCall.h"

namespace {

struct ProtectedCall : ::testing::Test {
  ProtectedCall() {
    L.Context()->completionCallback = [](void* count) { ++*static_cast<int*>(count); };
    L.Context()->callbackArgument = &completions;
  }

  // Pushes the global function `name` and calls it with no arguments.
  int Call(const char* name) {
    lua_getglobal(L, name);
    return LuaProtectedCall(L.Context(), 0, 0);
  }

  t7test::SeededRegistry registry;
  scripttest::PooledState L;
  int completions = 0;
};

// A UTF-16 script file written under the device root.
void WriteScript(const t7test::TempDeviceRoot& root, const std::string& hostPath, const std::u16string& text) {
  root.Write(hostPath, t7test::Utf16File(text));
}

TEST_F(ProtectedCall, AScriptErrorReachesTheHandlerWithFileAndLineAndTheCallbackStillRuns) {
  WriteScript(registry.Root(), "scripts/failing.lua", u"function ok() end\nfunction fail()\n  return nothing.here\nend\nfunction run() fail() end\n");
  ASSERT_TRUE(LuaLoadFile(L, u"\\Scripts\\failing.lua"));
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  const int top = lua_gettop(L);

  t7test::CapturedTrace trace;
  EXPECT_EQ(Call("ok"), 0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_TRUE(trace.Lines().empty());

  EXPECT_EQ(Call("run"), LUA_ERRRUN);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(lua_gettop(L), top + 1);  // the error value
  lua_pop(L, 1);
  const std::string text = trace.Text();
  EXPECT_NE(text.find("\n**Lua Error****************************\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error in lua code: \\Scripts\\failing.lua:3: attempt to index global 'nothing' (a nil value)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("line #3 at Lua global fail\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Lua stack dump:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t \\Scripts\\failing.lua (Lua) at 3 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("***************************************\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Throw Lua Error exception"), std::string::npos);
}

TEST_F(ProtectedCall, ErrorValuesThatAreNotStringsAreDescribed) {
  EXPECT_EQ(L.Run("function fail() error({}) end function failNil() error() end"), "");
  t7test::CapturedTrace trace;
  EXPECT_NE(Call("fail"), 0);
  lua_pop(L, 1);
  EXPECT_NE(Call("failNil"), 0);
  lua_pop(L, 1);
  EXPECT_TRUE(trace.Contains("Error in lua code: (error object is a table value)\n"));
  EXPECT_TRUE(trace.Contains("Error in lua code: (error object is a nil value)\n"));
}

TEST_F(ProtectedCall, TheErrorExceptionSettingRaisesAfterTheCallHasReturned) {
  EXPECT_EQ(L.Run("function fail() error('bad') end function ok() x = 1 end"), "");
  const int top = lua_gettop(L);
  registry.SetDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta", u"EnableLuaErrorException", 1);
  t7test::CapturedTrace trace;
  EXPECT_THROW(
      {
        try {
          Call("fail");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Lua Error");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_TRUE(trace.Contains("Throw Lua Error exception\n"));
  // The state is still in order: calls and errors work as before.
  EXPECT_EQ(Call("ok"), 0);
  EXPECT_THROW(Call("fail"), std::runtime_error);

  registry.SetDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta", u"EnableLuaErrorException", 0);
  EXPECT_EQ(Call("fail"), LUA_ERRRUN);
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), top);
}

// A script that runs out of script memory fails as any other script does: reported, with the
// completion callback run, and nothing thrown at the engine that called it.
TEST_F(ProtectedCall, RunningOutOfMemoryIsAScriptErrorLikeAnyOther) {
  EXPECT_EQ(L.Run("hog = {}\n"
                  "function grow() for i = 1, 1e9 do hog[i] = string.rep('x', 4096) .. i end end\n"
                  "function fail() error('Not Enough Memory', 0) end\n"
                  "function ok() x = 1 end"),
            "");
  const size_t limit = luart::MemoryLimit();
  luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(2) << 20));
  t7test::CapturedTrace trace;
  const int top = lua_gettop(L);
  EXPECT_EQ(Call("grow"), LUA_ERRMEM);
  EXPECT_EQ(lua_gettop(L), top + 1);
  lua_pop(L, 1);
  EXPECT_EQ(Call("grow"), LUA_ERRMEM) << "the next call that needs memory fails the same way";
  lua_pop(L, 1);
  EXPECT_EQ(Call("ok"), 0);
  EXPECT_EQ(Call("fail"), LUA_ERRRUN);
  lua_pop(L, 1);
  EXPECT_EQ(completions, 4);
  EXPECT_EQ(lua_gettop(L), top);
  const std::string text = trace.Text();
  EXPECT_NE(text.find("Error in lua code: not enough memory\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error in lua code: Not Enough Memory\n"), std::string::npos) << text;
  EXPECT_EQ(L.Run("hog = nil collectgarbage()"), "");
  luart::SetMemoryLimit(limit);
}

TEST_F(ProtectedCall, WithoutAStateNothingIsCalled) {
  LuaContext orphan(nullptr);
  EXPECT_EQ(LuaProtectedCall(&orphan, 0, 0), 0);
  EXPECT_EQ(LuaProtectedCall(nullptr, 0, 0), 0);
}

TEST_F(ProtectedCall, NavigatedOutWhileTheGlobalIsAStringOrANumber) {
  t7test::CapturedDebugOutput output;
  EXPECT_FALSE(LuaContext::IsNavigatedOut(L.Context()));
  L.Run("LuaNavigatedOut = 'home'");
  EXPECT_TRUE(LuaContext::IsNavigatedOut(L.Context()));
  EXPECT_EQ(output.Text(), "orvantamain - event - Event callback after NavigateOut ( rezor = home )\n");
  L.Run("LuaNavigatedOut = nil");
  EXPECT_FALSE(LuaContext::IsNavigatedOut(L.Context()));
  L.Run("LuaNavigatedOut = 3");
  EXPECT_TRUE(LuaContext::IsNavigatedOut(L.Context()));
  L.Run("LuaNavigatedOut = true");
  EXPECT_FALSE(LuaContext::IsNavigatedOut(L.Context()));
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
