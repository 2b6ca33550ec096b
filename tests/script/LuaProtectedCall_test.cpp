// Tests of protected calls and the error handler: the error trace with file and line, the completion
// callback after every call, the exception the setting asks for ending where the call began,
// running out of script memory reported as any error, error values that are not strings, and the
// navigated-out test (which runs no script code).
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "luart/limits.h"
#include "PooledState.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "support/TempDeviceRoot.h"
#include "support/TickingClock.h"
#include "support/Utf16File.h"
#include "tessel7/script/LuaLoadFile.h"
#include "tessel7/script/LuaProtectedCall.h"

namespace {

struct ProtectedCall : ::testing::Test {
  ProtectedCall() {
    L.Context()->completionCallback = [](void* count) { ++*static_cast<int*>(count); };
    L.Context()->callbackArgument = &completions;
  }

  // Calls the global function `name` with no arguments.
  int Call(const char* name) {
    return LuaProtectedCall(
        L.Context(),
        [name](lua_State* state) {
          lua_getglobal(state, name);
          return 0;
        },
        0);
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

// The setting is read at every error and its exception raised once the call has returned; the
// call that began in the engine ends it, and fails as any other call does.
TEST_F(ProtectedCall, TheErrorExceptionSettingEndsWhereTheCallBegan) {
  EXPECT_EQ(L.Run("function fail() error('bad') end function ok() x = 1 end"), "");
  const int top = lua_gettop(L);
  registry.SetDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta", u"EnableLuaErrorException", 1);
  t7test::CapturedTrace trace;
  int status = 0;
  EXPECT_NO_THROW(status = Call("fail"));
  EXPECT_EQ(status, LUA_ERRRUN);
  EXPECT_EQ(lua_gettop(L), top + 1);
  EXPECT_TRUE(lua_isnil(L, -1)) << "nil in place of the error value";
  lua_pop(L, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(trace.Contains("Error in lua code: test:1: bad\n")) << trace.Text();
  EXPECT_TRUE(trace.Contains("Throw Lua Error exception\n"));
  // The state is still in order: calls and errors work as before.
  EXPECT_EQ(Call("ok"), 0);
  EXPECT_EQ(Call("fail"), LUA_ERRRUN);
  lua_pop(L, 1);

  registry.SetDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta", u"EnableLuaErrorException", 0);
  EXPECT_EQ(Call("fail"), LUA_ERRRUN);
  EXPECT_TRUE(lua_isstring(L, -1));
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), top);
}

// A script that runs out of script memory fails as any other script does: reported where it ran out,
// with the completion callback run, and nothing thrown at the engine that called it.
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
  // Said where the script was refused, with the sum against the ceiling.
  EXPECT_NE(text.find("Error in lua code: test:2: not enough memory (the scene holds "), std::string::npos) << text;
  EXPECT_NE(text.find("Error in lua code: Not Enough Memory\n"), std::string::npos) << text;
  EXPECT_EQ(L.Run("hog = nil collectgarbage()"), "");
  luart::SetMemoryLimit(limit);
}

// Handlers each raising a distinct error of a megabyte (calling a global of a name that long), all
// in one frame, each too short for its own clock to start: the report of each error counts on the
// clock of its call, so the frame's time is spent after a few of them (each look at the ticking
// clock moves it on a tenth of a second), and the rest are stopped, reporting the stop instead of
// their megabytes.
TEST_F(ProtectedCall, ReportingAnErrorCountsOnTheClockOfTheCallThatRaisedIt) {
  constexpr int kCalls = 30;
  EXPECT_EQ(L.Run("local name = string.rep('x', 2^20)\n"
                  "handlers = {}\n"
                  "for i = 1, " + std::to_string(kCalls) + " do handlers[i] = loadstring(name .. i .. '()') end\n"
                  "n = 0\n"
                  "function fail() n = n + 1 handlers[n]() end"),
            "");
  luart::SetTimeLimit(1000);
  luart::SetFrameTimeLimit(1000);
  int reported = 0;
  int stopped = 0;
  {
    t7test::TickingClock clock;
    t7test::CapturedTrace trace;
    std::thread([&] {  // a thread of its own, whose frame ends with it
      luart::BeginFrame();
      for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(Call("fail"), LUA_ERRRUN);
        const std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        reported += error.size() > (size_t(1) << 20);
        stopped += error.find("was stopped: the frame's scripts ran longer than 1000 ms") != std::string::npos;
      }
    }).join();
  }
  luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
  luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
  EXPECT_GE(reported, 1);
  EXPECT_LE(reported, 10);
  EXPECT_EQ(reported + stopped, kCalls);
}

TEST_F(ProtectedCall, WithoutAStateNothingIsCalled) {
  LuaContext orphan(nullptr);
  bool pushed = false;
  const auto push = [&pushed](lua_State*) {
    pushed = true;
    return -1;
  };
  EXPECT_EQ(LuaProtectedCall(&orphan, push, 0), 0);
  EXPECT_EQ(LuaProtectedCall(nullptr, push, 0), 0);
  EXPECT_FALSE(pushed);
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
  // The global is read as it is: no script code runs for the test, and none can raise there.
  L.Run("LuaNavigatedOut = nil setmetatable(_G, {__index = function() while true do error('looked up') end end})");
  EXPECT_FALSE(LuaContext::IsNavigatedOut(L.Context()));
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
