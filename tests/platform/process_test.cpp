// Tests of the process services: starting programs (the project's by their device names, others
// from the PATH) and waiting for them, exit codes as the host sees them, screen metrics and the
// memory status.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "platform/thread.h"
#include "support/CapturedDebugOutput.h"
#include "support/SeededRegistry.h"
#include "support/TempDeviceRoot.h"

namespace process = platform::process;

TEST(Process, StartsTheProjectProgramWithItsArgumentsAndRoot) {
  t7test::TempDeviceRoot root;
  process::Started started;
  ASSERT_TRUE(process::Start(u"\\windows\\platformtestchild.EXE", u"7  \"two words\" \"\" last", &started));
  EXPECT_GT(started.processId, 0);
  EXPECT_EQ(process::Wait(started.processId, platform::kInfinite), 7);
  // The child wrote into the same device root.
  EXPECT_EQ(root.Read("child-args.txt"), "7\ntwo words\n\nlast\n");
  EXPECT_EQ(process::Wait(started.processId, 0), -1);  // already reaped
}

TEST(Process, StartsHostProgramsAndWaitsWithATimeout) {
  process::Started started;
  ASSERT_TRUE(process::Start(u"sh", u"-c \"exit 3\"", &started));
  EXPECT_EQ(process::Wait(started.processId, 60000), 3);

  ASSERT_TRUE(process::Start(u"sleep", u"60", &started));
  EXPECT_EQ(process::Wait(started.processId, 0), -1);
  ASSERT_EQ(::kill(started.processId, SIGTERM), 0);
  EXPECT_EQ(process::Wait(started.processId, platform::kInfinite), 128 + SIGTERM);
}

TEST(Process, ReportsProgramsThatCanNotStart) {
  t7test::CapturedDebugOutput captured;
  EXPECT_FALSE(process::Start(u"\\windows\\NoSuchProgram.exe", u""));
  EXPECT_TRUE(captured.Contains("Program \"\\windows\\NoSuchProgram.exe\" not started: "));
  EXPECT_FALSE(process::Start(u"", u""));
  EXPECT_EQ(process::Wait(0, 0), -1);
}

TEST(ProcessDeathTest, ExitRunsStaticDestructorsAndTheHostSeesTheCodeModulo256) {
  EXPECT_EXIT(
      {
        static struct Detach {
          ~Detach() { std::fputs("library detached\n", stderr); }
        } detach;
        process::Exit(1337);
      },
      ::testing::ExitedWithCode(57), "library detached");
}

TEST(Process, ScreenMetricsAsTheHostSetsThem) {
  process::SetScreenSize(800, 480);
  EXPECT_EQ(process::GetMetric(process::kScreenWidth), 800);
  EXPECT_EQ(process::GetMetric(process::kScreenHeight), 480);
  EXPECT_EQ(process::GetMetric(static_cast<process::Metric>(99)), 0);
  EXPECT_EQ(process::GetMetric(process::kEdgeWidth), 2);
}

TEST(Process, ThePlatformTypeIsAPocketPcUnlessTheRegistrySaysOtherwise) {
  t7test::SeededRegistry registry;
  EXPECT_EQ(process::PlatformType(), u"PocketPC");
  registry.SetString(platform::registry::kLocalMachine, u"System\\Platform", u"Type", u"SmartPhone");
  EXPECT_EQ(process::PlatformType(), u"SmartPhone");
}

TEST(Process, MemoryStatusCountsTheAddressSpaceInUse) {
  const process::MemoryStatus before = process::GetMemoryStatus();
  EXPECT_GT(before.totalVirtual, before.availableVirtual);
  EXPECT_GT(before.availablePhysical, 0u);
  // A large block is mapped on its own: the address space in use grows by its size.
  constexpr uint64_t kBlock = uint64_t(64) << 20;
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  static_cast<volatile char*>(block)[0] = 1;  // keeps the block from being optimised away
  const process::MemoryStatus after = process::GetMemoryStatus();
  std::free(block);
  EXPECT_EQ(after.totalVirtual, before.totalVirtual);
  EXPECT_GE(before.availableVirtual - after.availableVirtual, kBlock);
}
