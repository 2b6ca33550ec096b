// Tests of the process services: starting the device's programs (registered stand-ins, and the
// programs of its program folders, never host programs) and waiting for them, exit codes as the host
// sees them, ended programs reaped at once, the bound on programs running, programs ending with
// the process that started them, ending them in a process that started none makes no thread, screen
// metrics and the memory status.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/CapturedDebugOutput.h"
#include "support/DevicePrograms.h"
#include "support/Eventually.h"
#include "support/SeededRegistry.h"
#include "support/TempDeviceRoot.h"

namespace process = platform::process;

TEST(Process, StartsAStandInWithItsArgumentsAndRoot) {
  t7test::TempDeviceRoot root;
  t7test::RegisterDevicePrograms();
  process::Started started;
  ASSERT_TRUE(process::Start(u"\\windows\\platformtestchild.EXE", u"7  \"two words\" \"\" last", &started));
  EXPECT_GT(started.processId, 0);
  EXPECT_EQ(process::Wait(started.processId, platform::kInfinite), 7);
  // The child wrote into the same device root.
  EXPECT_EQ(root.Read("child-args.txt"), "7\ntwo words\n\nlast\n");
  EXPECT_EQ(process::Wait(started.processId, 0), -1);  // already reaped

  ASSERT_TRUE(process::Start(u"PlatformTestChild.exe", u"3", &started)) << "a bare name is looked for in \\windows\\";
  EXPECT_EQ(process::Wait(started.processId, 60000), 3);
}

TEST(Process, StartsTheProgramsOfTheDevicesProgramFolders) {
  t7test::TempDeviceRoot root;
  const auto child = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "PlatformTestChild";
  for (const char* copy :
       {"Program Files/Tools/tool.exe", "windows/Tool.exe", "windows/plain.exe", "My Documents/tool.exe"}) {
    root.Write(copy, "");
    std::filesystem::copy_file(child, root.HostFolder() + "/" + copy,
                               std::filesystem::copy_options::overwrite_existing);
  }
  ::chmod((root.HostFolder() + "/windows/plain.exe").c_str(), 0644);
  process::Started started;
  ASSERT_TRUE(process::Start(u"\\program files\\TOOLS\\tool.exe", u"4", &started));
  EXPECT_EQ(process::Wait(started.processId, 60000), 4);
  ASSERT_TRUE(process::Start(u"tool.exe", u"5", &started));
  EXPECT_EQ(process::Wait(started.processId, 60000), 5);
  EXPECT_FALSE(process::Start(u"\\windows\\plain.exe", u"")) << "not executable";
  EXPECT_FALSE(process::Start(u"\\My Documents\\tool.exe", u"")) << "not a program folder";
}

TEST(Process, NeverStartsAHostProgram) {
  t7test::TempDeviceRoot root;
  t7test::CapturedDebugOutput captured;
  // A link among the device's programs that leads out of the root is no program of the device.
  std::filesystem::create_directories(root.HostFolder() + "/windows");
  std::filesystem::create_symlink("/bin/sh", root.HostFolder() + "/windows/linked.exe");
  for (const char16_t* program : {u"sh", u"sh.exe", u"/bin/sh", u"\\windows\\sh.exe", u"..\\..\\..\\bin\\sh",
                                  u"\\windows\\..\\..\\bin\\sleep", u"\\windows\\NoSuchProgram.exe", u"",
                                  u"\\windows\\linked.exe"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(program));
    EXPECT_FALSE(process::Start(program, u"-c \"exit 3\""));
    EXPECT_EQ(process::LastError(), platform::files::kFileNotFound);
  }
  EXPECT_TRUE(captured.Contains("Program \"\\windows\\NoSuchProgram.exe\" not started: ")) << captured.Text();
  EXPECT_EQ(process::Wait(0, 0), -1);
}

TEST(Process, WaitsWithATimeout) {
  t7test::TempDeviceRoot root;
  t7test::RegisterDevicePrograms();
  process::Started started;
  ASSERT_TRUE(process::Start(u"PlatformTestChild.exe", u"sleep", &started));
  EXPECT_EQ(process::Wait(started.processId, 0), -1);
  ASSERT_EQ(::kill(started.processId, SIGTERM), 0);
  EXPECT_EQ(process::Wait(started.processId, platform::kInfinite), 128 + SIGTERM);
}

// The state letter of a process in /proc ('Z' for a zombie); 0 once it is gone.
char ProcessState(int processId) {
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
  return line[line.rfind(')') + 2];
}

TEST(Process, AnEndedProgramIsReapedAtOnceAndItsCodeKept) {
  t7test::TempDeviceRoot root;
  t7test::RegisterDevicePrograms();
  process::Started started;
  ASSERT_TRUE(process::Start(u"PlatformTestChild.exe", u"3", &started));
  // Nobody waits for it, yet it does not stay behind as a zombie.
  EXPECT_TRUE(t7test::Eventually([&] { return ProcessState(started.processId) == 0; }))
      << "state " << ProcessState(started.processId);
  EXPECT_EQ(process::Wait(started.processId, 0), 3);
  EXPECT_EQ(process::Wait(started.processId, 0), -1) << "taken once";
}

TEST(Process, NoMoreThanTheMostProgramsRunAtOnceAndTheHostEndsThem) {
  t7test::TempDeviceRoot root;
  t7test::RegisterDevicePrograms();
  std::vector<int> running;
  for (int i = 0; i < process::kMostProgramsRunning; ++i) {
    process::Started started;
    ASSERT_TRUE(process::Start(u"PlatformTestChild.exe", u"sleep", &started)) << i;
    running.push_back(started.processId);
  }
  {
    t7test::CapturedDebugOutput captured;
    EXPECT_FALSE(process::Start(u"PlatformTestChild.exe", u"sleep"));
    EXPECT_EQ(process::LastError(), platform::files::kNotEnoughQuota);
    EXPECT_TRUE(captured.Contains("Program \"PlatformTestChild.exe\" not started: this process runs 8 programs "
                                  "already, the most it may\n"))
        << captured.Text();
  }
  // One that ends makes room for one more.
  ASSERT_EQ(::kill(running.back(), SIGKILL), 0);
  EXPECT_EQ(process::Wait(running.back(), platform::kInfinite), 128 + SIGKILL);
  process::Started started;
  ASSERT_TRUE(process::Start(u"PlatformTestChild.exe", u"sleep", &started));
  running.back() = started.processId;

  process::EndStartedPrograms();
  for (int processId : running) EXPECT_EQ(process::Wait(processId, 0), 128 + SIGTERM);
}

TEST(Process, ProgramsEndWithTheProcessThatStartedThemEvenWhenItIsKilled) {
  t7test::TempDeviceRoot root;
  t7test::RegisterDevicePrograms();
  process::Started starter;
  ASSERT_TRUE(process::Start(u"PlatformTestChild.exe", u"starter", &starter));
  ASSERT_TRUE(t7test::Eventually([&] { return !root.Read("grandchild.txt").empty(); }));
  const int grandchild = std::atoi(root.Read("grandchild.txt").c_str());
  ASSERT_GT(grandchild, 0);
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, grandchild, 0));
  ASSERT_GE(descriptor, 0);

  ASSERT_EQ(::kill(starter.processId, SIGKILL), 0);
  EXPECT_EQ(process::Wait(starter.processId, platform::kInfinite), 128 + SIGKILL);
  pollfd ended{descriptor, POLLIN, 0};
  EXPECT_EQ(::poll(&ended, 1, 10000), 1) << "the program it started still runs";
  ::close(descriptor);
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

// A host ends the programs it may have started as it shuts down, when a thread may not be made any
// more: a process that started none makes no thread for it (so nothing can fail there).
TEST(ProcessDeathTest, EndingTheProgramsOfAProcessThatStartedNoneMakesNoThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which started no program
  const auto threads = [] {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
  };
  EXPECT_EXIT(
      {
        const auto before = threads();
        process::EndStartedPrograms(0);
        const bool nothingToWaitFor = process::Wait(12345, 0) == -1;
        std::_Exit(nothingToWaitFor && threads() == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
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
  // A large block is mapped on its own: the address space in use grows by its size (give or take
  // a little: the heap may grow or shrink between the two readings, which allocate themselves).
  constexpr uint64_t kBlock = uint64_t(64) << 20;
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  static_cast<volatile char*>(block)[0] = 1;  // keeps the block from being optimised away
  const process::MemoryStatus after = process::GetMemoryStatus();
  std::free(block);
  EXPECT_EQ(after.totalVirtual, before.totalVirtual);
  EXPECT_GE(before.availableVirtual - after.availableVirtual, kBlock - (uint64_t(1) << 20));
}
