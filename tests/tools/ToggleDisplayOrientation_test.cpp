// Tests of Pivotly, the display rotation toggle: an upright display (or one whose orientation can
// not be read) is turned by 270 degrees, any turned one is set upright; the program ends with the
// change's result, a failure's negative code read modulo 256, or 3 for a device root that is not a
// folder.
#include "ToggleDisplayOrientation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/CommandOutput.h"
#include "support/DevicePrograms.h"
#include "support/SeededRegistry.h"

namespace {

namespace display = platform::display;
namespace reg = platform::registry;

constexpr char16_t kRotation[] = u"System\\GDI\\Rotation";

class Pivotly : public ::testing::Test {
 protected:
  std::optional<uint32_t> Stored() const { return reg::ReadDword(reg::kLocalMachine, kRotation, u"Orientation"); }

  // Runs the program in a process of its own on this test's device; its exit code.
  static int RunProgram() {
    platform::process::Started started;
    t7test::RegisterDevicePrograms();
    if (!platform::process::Start(u"Pivotly.exe", u"", &started)) return -1000;
    return platform::process::Wait(started.processId, 10000);
  }

  t7test::SeededRegistry m_registry;
};

TEST_F(Pivotly, TurnsAnUprightDisplayAndSetsAnyTurnedOneUpright) {
  struct Case {
    std::optional<uint32_t> stored;  // nothing: no value at all
    uint32_t next;
  };
  for (const Case& c : {Case{std::nullopt, display::DMDO_270}, Case{display::DMDO_0, display::DMDO_270},
                        Case{display::DMDO_90, display::DMDO_0}, Case{display::DMDO_180, display::DMDO_0},
                        Case{display::DMDO_270, display::DMDO_0},
                        Case{3, display::DMDO_270} /* the query fails */}) {
    SCOPED_TRACE(c.stored ? int(*c.stored) : -1);
    if (c.stored)
      m_registry.SetDword(reg::kLocalMachine, kRotation, u"Orientation", *c.stored);
    else
      reg::DeleteKey(reg::kLocalMachine, kRotation);
    EXPECT_EQ(pivotly::ToggleDisplayOrientation(), display::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(Stored(), c.next);
  }
}

TEST_F(Pivotly, SuccessiveRunsInTheirOwnProcessesToggleWhatThisProcessSees) {
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(display::CurrentOrientation(), display::DMDO_270);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(display::CurrentOrientation(), display::DMDO_0);
}

TEST_F(Pivotly, AnOrientationThatCanNotBeStoredEndsTheProgramWithTheReason) {
  const std::string root = m_registry.Root().HostFolder();
  std::filesystem::create_directory(root + "/registry.reg.tmp");  // the registry's file can't be replaced
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Pivotly").string();
  const int status = std::system(("TESSEL7_ROOT='" + root + "' '" + program + "' 2>'" + root + "/said'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  const std::string said = m_registry.Root().Read("said");
  EXPECT_NE(said.find("registry.reg.tmp"), std::string::npos) << said;
  EXPECT_NE(said.find("Pivotly: the display was not turned"), std::string::npos) << said;
  EXPECT_EQ(display::CurrentOrientation(), display::DMDO_0);
}

TEST_F(Pivotly, AFailedChangeIsTheResultAndTheExitCodeModulo256) {
  m_registry.SetDword(reg::kLocalMachine, kRotation, u"Rotatable", 0);
  EXPECT_EQ(pivotly::ToggleDisplayOrientation(), display::DISP_CHANGE_FAILED);
  EXPECT_EQ(RunProgram(), 255);
  EXPECT_EQ(display::CurrentOrientation(), display::DMDO_0);
}

// The device root is the one --root names, as the player's, else $TESSEL7_ROOT; a turn says what it
// turned the display to. A root that is not a folder turns nothing and ends with a code of its own,
// 3, not one of a display that can't turn.
TEST_F(Pivotly, TheRootIsTheOneGivenAndOneThatIsNotAFolderEndsWith3) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Pivotly";
  const std::string root = m_registry.Root().HostFolder();
  const struct {
    std::string command;
    int exitCode;
    std::string said;
    uint32_t orientation;
  } cases[] = {
      {"TESSEL7_ROOT='" + root + "/none' '" + program + "' --root '" + root + "'", 0,
       "Pivotly: the display is now turned by 270 degrees\n", display::DMDO_270},
      {"TESSEL7_ROOT='" + root + "' '" + program + "'", 0, "Pivotly: the display is now upright\n", display::DMDO_0},
      {"TESSEL7_ROOT='" + root + "' '" + program + "' --root '" + root + "/none'", 3,
       "Pivotly: the device root " + root + "/none (--root) is not a folder: nothing was turned", display::DMDO_0},
      {"TESSEL7_ROOT='" + root + "/none' '" + program + "'", 3,
       "Pivotly: the device root " + root + "/none ($TESSEL7_ROOT) is not a folder", display::DMDO_0},
      {"TESSEL7_ROOT='" + root + "' '" + program + "' --root", 2, "Pivotly: a value is missing after --root",
       display::DMDO_0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const t7test::CommandResult run = t7test::RunCommand(c.command);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    platform::registry::Reload();
    EXPECT_EQ(display::CurrentOrientation(), c.orientation);
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/none")) << "a root that is not there is not made";
}

// "Pivotly --help" says what the program does and turns nothing; an argument it does not know is
// refused the same way.
TEST_F(Pivotly, HelpSaysWhatItDoesAndTurnsNothing) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Pivotly";
  const struct {
    const char* arguments;
    int exitCode;
    const char* said;
  } cases[] = {{"--help", 0, "Turns the display: upright when it is turned, else by 270 degrees, and says which."},
               {"--frobnicate", 2, "Pivotly: unknown argument --frobnicate"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    FILE* run = ::popen(("TESSEL7_ROOT='" + m_registry.Root().HostFolder() + "' '" + program + "' " + c.arguments +
                         " 2>&1")
                            .c_str(),
                        "r");
    ASSERT_NE(run, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, run)) said += buffer;
    const int status = ::pclose(run);
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    platform::registry::Reload();
    EXPECT_EQ(Stored(), std::nullopt) << "the display was not turned";
  }
}

}  // namespace
