// Tests of the library's lifecycle: the attach and detach messages of a host that loads and frees
// the library, and the engine's start and stop (twice, restarted, without a start, and on unload).
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "tessel7/engine/Lifecycle.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/QuenroScrollWrap.h"
#include "tessel7/render/Qualcomm.h"
#include "tessel7/script/LuaStatePool.h"

namespace {

namespace reg = platform::registry;
constexpr const char16_t* kKey = u"Software\\Quenro\\Orvanta";

// Runs the library host built beside this test program, in place of the calling process.
void RunLibraryHost() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) std::_Exit(126);
  std::string host(self, static_cast<size_t>(length));
  host = host.substr(0, host.rfind('/')) + "/LibraryHost";
  execl(host.c_str(), host.c_str(), static_cast<char*>(nullptr));
  std::_Exit(127);
}

TEST(LibraryLifecycle, LoadingAndFreeingTheLibraryWriteAttachAndDetach) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The detach comes when the library really goes: at the free, or at the host's exit when the
  // system keeps the library loaded.
  EXPECT_EXIT(RunLibraryHost(), ::testing::ExitedWithCode(0),
              "host - loading\ntessel7 - process attach\nhost - loaded\n"
              "(tessel7 - process detach\nhost - freed\n|host - freed\ntessel7 - process detach\n)$");
}

// Puts a prepared state into the process's pool (making the pool when there is none) whose
// collection traces `text` when the state is closed.
void PoolAStateTracingOnClose(const std::string& text) {
  lua_State* L = LuaStatePool::CreateState();
  const std::string code =
      "closing = newproxy(true) getmetatable(closing).__gc = function() trace('" + text + "\\n') end";
  ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
  LuaStatePool::Instance()->Add(L);
}

// Writes the engine's trace lines to stderr, where a death test reads them.
struct StderrTrace {
  void Write(const char16_t* line) { std::fputs(platform::Utf16ToUtf8(line).c_str(), stderr); }
};
StderrTrace g_stderrTrace;

struct UnloadCase {
  const char* name;
  bool start, stop;
  const char* output;  // the end of what the process writes
};

class LibraryUnload : public ::testing::TestWithParam<UnloadCase> {};

// Leaves a pooled state behind as the case says, then ends the process.
void ExitWithAPooledState(const UnloadCase& c) {
  Debug::OnTrace.ConnectMember(&g_stderrTrace, &StderrTrace::Write);
  if (c.start) tessel7Initialize();
  PoolAStateTracingOnClose("pooled state closed");
  if (c.stop) tessel7Deinitialize();
  std::exit(0);
}

TEST_P(LibraryUnload, StopsTheEngineAndDestroysWhatIsLeftOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithAPooledState(GetParam()), ::testing::ExitedWithCode(0), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryUnload,
    ::testing::Values(UnloadCase{"Started", true, false, "tessel7 - process detach\npooled state closed\n$"},
                      UnloadCase{"StoppedBefore", true, true, "pooled state closed\ntessel7 - process detach\n$"},
                      UnloadCase{"NeverStarted", false, false, "tessel7 - process detach\npooled state closed\n$"}),
    [](const ::testing::TestParamInfo<UnloadCase>& info) { return std::string(info.param.name); });

class EngineLifecycle : public ::testing::Test {
 protected:
  EngineLifecycle() {
    registry.SetDword(reg::kLocalMachine, kKey, u"IsWM6.5", 1);
    registry.SetDword(reg::kLocalMachine, kKey, u"QuenroScroll.Enable", 1);
  }
  ~EngineLifecycle() override {
    tessel7Deinitialize();
    QuenroScrollWrap::Destroy();
    LuaStatePool::Destroy();
  }

  t7test::SeededRegistry registry;
  t7test::CapturedDebugOutput output;
  t7test::CapturedTrace trace;
};

TEST_F(EngineLifecycle, StartingTwiceStartsOnceAndKeepsWhatFirstUseMade) {
  PoolAStateTracingOnClose("made on first use");
  tessel7Deinitialize();  // not started: nothing happens
  EXPECT_EQ(trace.Text(), "");

  EXPECT_TRUE(tessel7Initialize());
  EXPECT_TRUE(tessel7Initialize());
  EXPECT_EQ(output.Text(), "[QuenroScrollWrap] QuenroScroll is enabled!\r\ntessel7 - type = 3\n");
  EXPECT_EQ(LuaStatePool::Instance()->Size(), 1u);  // the pool made before the start serves on
  EXPECT_TRUE(QuenroScrollWrap::Instance()->IsApplyQuenroScroll());
  EXPECT_EQ(tessel7GetOpenglesType(), 3u);

  tessel7Deinitialize();
  EXPECT_EQ(trace.Text(), "made on first use\n");
}

TEST_F(EngineLifecycle, AStopDestroysTheServicesOnceAndALaterStartMakesThemAnew) {
  ASSERT_TRUE(tessel7Initialize());
  PoolAStateTracingOnClose("closed by the stop");
  tessel7Deinitialize();
  tessel7Deinitialize();
  EXPECT_EQ(trace.Text(), "closed by the stop\n");

  output.Clear();
  registry.SetDword(reg::kLocalMachine, kKey, u"QuenroScroll.Enable", 0);
  EXPECT_TRUE(tessel7Initialize());
  EXPECT_EQ(output.Text(), "[QuenroScrollWrap] QuenroScroll is disabled!\r\ntessel7 - type = 3\n");
  EXPECT_FALSE(QuenroScrollWrap::Instance()->IsApplyQuenroScroll());
  EXPECT_EQ(LuaStatePool::Instance()->Size(), 0u);
}

TEST_F(EngineLifecycle, TheCompressedTextureFormatIsRegisteredOnceWhenTheImageLibraryIsFirstNeededAndOutlivesAStop) {
  ASSERT_TRUE(tessel7Initialize());
  const int qtc = Qualcomm::RegisterPlugin();
  ASSERT_NE(qtc, -1);
  EXPECT_EQ(Qualcomm::QtcFormat(), qtc);
  const int formats = FreeImage_GetFIFCount();
  for (int round = 0; round < 2; ++round) {
    tessel7Deinitialize();
    ASSERT_TRUE(tessel7Initialize());
    EXPECT_EQ(Qualcomm::RegisterPlugin(), qtc);
    EXPECT_EQ(FreeImage_GetFIFCount(), formats);
    EXPECT_EQ(FreeImage_GetFIFFromFormat("QTC"), qtc);
    EXPECT_EQ(FreeImage_GetFIFFromFilename("tex.qtc"), qtc);
  }
}

}  // namespace
