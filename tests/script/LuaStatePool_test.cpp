// Tests of prepared script states: the pool's order, the context and the engine globals of a
// state, and "quit" ending the process with 1337.
#include <gtest/gtest.h>

#include <new>

#include "luart/faults.h"
#include "luart/limits.h"
#include "luart/state.h"
#include "platform/text.h"
#include "PooledState.h"
#include "support/CapturedTrace.h"
#include "tessel7/script/LuaStatePool.h"
#include "tessel7/script/LuaError.h"

namespace {

TEST(LuaStatePool, AStateHasItsContextAndTheEngineGlobals) {
  scripttest::PooledState L;
  ASSERT_NE((lua_State*)L, nullptr);
  LuaContext* context = L.Context();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->state, (lua_State*)L);
  EXPECT_EQ(context->errorHandler, &LuaError);
  EXPECT_EQ(context->completionCallback, nullptr);
  EXPECT_EQ(L.Run("assert(_tessel7_environment == 'player' and _config_os == 'windowsmobile')\n"
                  "assert(type(trace) == 'function' and type(debugbreak) == 'function')\n"
                  "assert(type(quit) == 'function' and type(MakeTexturePath) == 'function')\n"
                  "assert(string and math and table and package and require)\n"
                  "local co = coroutine.create(function() return 1 end)\n"
                  "assert(coroutine.resume(co))"),
            "");
}

TEST(LuaStatePool, TakesFromTheFrontAndMakesAStateWhenEmpty) {
  LuaStatePool* pool = LuaStatePool::Instance();
  ASSERT_EQ(pool, LuaStatePool::Instance());
  lua_State* first = LuaStatePool::CreateState();
  lua_State* second = LuaStatePool::CreateState();
  pool->Add(first);
  pool->Add(second);
  EXPECT_EQ(pool->Size(), 2u);
  EXPECT_EQ(pool->Take(), first);
  EXPECT_EQ(pool->Take(), second);
  lua_State* made = pool->Take();
  EXPECT_NE(made, nullptr);
  EXPECT_NE(LuaContext::Of(made), nullptr);
  LuaStatePool::CloseState(first);
  LuaStatePool::CloseState(second);
  pool->Add(made);
  LuaStatePool::Destroy();  // closes the pooled state
  // A fresh pool (its address may be the old one's: the allocator may hand the block out again).
  EXPECT_EQ(LuaStatePool::Instance()->Size(), 0u);
  LuaStatePool::Destroy();
}

TEST(LuaStatePool, TraceAndDebugBreakGoToTheTraceAndReturn) {
  scripttest::PooledState L;
  t7test::CapturedTrace trace;
  EXPECT_EQ(L.Run("trace('one %s ', 'h\\195\\169') trace(2) trace({}) debugbreak() trace('after')"), "");
  const auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"h\u00E9");  // the last argument, as it stands
  EXPECT_EQ(lines[1], u"2");
  EXPECT_EQ(platform::Utf16ToUtf8(lines[2]),
            "ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - 0 && L\"Breaking on demand!\" in .\\src\\LuaBind.cpp at line 250");
  EXPECT_EQ(lines[3], u"after");
}

TEST(LuaStatePool, MakeTexturePathNeedsTwoStrings) {
  scripttest::PooledState L;
  t7test::CapturedTrace trace;
  EXPECT_NE(L.Run("MakeTexturePath('\\\\x\\\\tex', {})"), "");
  EXPECT_NE(L.Run("MakeTexturePath()"), "");
  EXPECT_EQ(trace.Lines().size(), 2u);
  EXPECT_TRUE(trace.Contains("lua_isstring(L, -1) && lua_isstring(L, -2) in .\\src\\LuaBind.cpp at line 220"));
  trace.Clear();
  EXPECT_EQ(L.Run("assert(MakeTexturePath('', 'png') == nil)"), "");
  EXPECT_TRUE(trace.Contains("LuaMakeTexturePath failed\n"));
  EXPECT_EQ(L.Run("local name = MakeTexturePath('\\\\x\\\\tex', 'png')\n"
                  "assert(name == '\\\\x\\\\tex.png' or name == '\\\\x\\\\tex.qtc', name)"),
            "");
}

TEST(LuaStatePool, QuitEndsTheProcessWith1337) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        scripttest::PooledState L;
        L.Run("quit() error('still running')");
        std::exit(1);
      },
      ::testing::ExitedWithCode(1337 & 0xFF), "");
}

// A state is made with its context and globals, or not at all: when any request of the making fails
// (each in turn, as when the process has no memory left), what was made goes, and the one sum the
// script states count in is back where it was.
TEST(LuaStatePool, AStateThatCantBeMadeWholeGoes) {
  const size_t before = luart::MemoryInUse();
  for (size_t nth = 1;; ++nth) {
    luart::FailCountedRequest(nth);
    lua_State* L = nullptr;
    try {
      L = LuaStatePool::CreateState();
    } catch (const std::bad_alloc&) {
    }
    const bool failed = !luart::CountedFailurePending();
    luart::FailCountedRequest(0);
    if (L != nullptr) LuaStatePool::CloseState(L);
    EXPECT_EQ(luart::MemoryInUse(), before) << "request " << nth << " failed";
    if (!failed) break;
  }
}

}  // namespace
