// Tests of Battery, the battery logger, headless: its panel is a model whose controls are read by
// id, the battery is the simulated one of a fresh registry, and time is a virtual clock. The panel
// shows the readings in their formats, the "Log" menu changes the interval and starts and stops
// the log, whose file is checked byte for byte; a missing battery driver is reported and logs
// nothing; another platform type gets the two-column panel; the main window's class has its icon
// and white background and the main window owns the panel; a second instance only brings the
// first forward.
#include "LoggerMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LoggerState.h"
#include "PanelDialog.h"
#include "Resources.h"
#include "platform/devices.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/CommandOutput.h"
#include "support/DevicePrograms.h"
#include "support/Eventually.h"
#include "support/MessagePump.h"
#include "support/ScopedVirtualClock.h"
#include "support/SeededRegistry.h"
#include "support/TempDeviceRoot.h"

namespace {

namespace window = platform::window;
namespace reg = platform::registry;
using namespace battery;

// Key below the local machine root where SetBattery puts each reading. Every value is stored as a
// 32-bit unsigned number, so a negative one goes in as its two's complement: -180 as 0xFFFFFF4C.
constexpr char16_t kSimulated[] = u"Drivers\\Battery\\Simulated";

// 2026-03-04 05:06:07 on the virtual clock.
platform::LocalTime StartTime() {
  // Month, day, hour, minute and second all have one digit, so the tests can see padding: the file
  // name holds 20260304050607, while the log's first line says 5:06:07.
  platform::LocalTime time;
  time.year = 2026;
  time.month = 3;
  time.day = 4;
  time.hour = 5;
  time.minute = 6;
  time.second = 7;
  return time;
}

// Gives each test its own registry, clock and debug capture. Settings that the logger reads while
// opening must be written before Open(); battery readings may change at any time and show at the
// next refresh.
class BatteryLogger : public ::testing::Test {
 protected:
  BatteryLogger() {
    // Nothing here creates this folder, so no power supply of the host machine can mix with the
    // simulated readings. The setting does not belong to a member, so the destructor has to set it
    // again.
    platform::devices::SetPowerSupplyFolder(m_registry.Root().HostFolder() + "/no-supplies");
    m_clock.SetLocal(StartTime());
  }
  ~BatteryLogger() override {
    // Runs in the destructor's body, before the members are destroyed, so the logger closes while
    // its registry and clock still exist.
    CloseLogger();
    platform::devices::SetPowerSupplyFolder("");
  }

  void Open() {
    ASSERT_TRUE(OpenLogger(1));
    // The handle is a copy of the logger's state and goes stale when the logger closes; a test
    // that closes and reopens has to come through here again.
    m_panel = State().panel;
    ASSERT_TRUE(window::IsWindow(m_panel));
  }
  void SetBattery(std::u16string_view name, uint32_t value) const {
    m_registry.SetDword(reg::kLocalMachine, kSimulated, name, value);
  }
  // Every reading of the simulated battery, each its own value, discharging.
  void SetReadings() const {
    // The four percentages 57 to 60 are neighbours but differ, so two swapped controls or log
    // columns fail a test. Some readings are scaled for display: 3912 becomes 3.912, 312 becomes
    // 31.2 and 473 becomes 47.3.
    const std::pair<const char16_t*, uint32_t> readings[] = {
        {u"BatteryVoltage", 3912},      {u"BatteryTemperature", 312}, {u"BatteryCurrent", uint32_t(-180)},
        {u"BatteryLifePercent", 57},    {u"dwBattWeightPercentage", 58}, {u"dwKADC", 59},
        {u"dwRARC", 60},                {u"dwBattResistor", 473},     {u"dwPd_M", 7},
        {u"dwACR", 1234},               {u"dwFL", 1500},              {u"dwFstDischgPcent", 3},
        {u"dwFstDischgACR", 45},        {u"dwCycle", 12},             {u"ChargerStatus", 0}};
    for (const auto& [name, value] : readings) SetBattery(name, value);
  }
  std::string Text(int32_t id) const { return platform::Utf16ToUtf8(window::GetDlgItemText(m_panel, id)); }
  // Goes through the panel's menu bar instead of calling the logger's functions, so the way from
  // menu item to command is tested as well.
  bool Choose(uint32_t command) const {
    return platform::shell::ChooseMenuItem(platform::shell::FindMenuBar(m_panel), command);
  }
  // Moves time on by whole seconds, the loop taking what comes due.
  void Wait(uint32_t milliseconds) { t7test::AdvanceWhilePumping(m_clock, milliseconds, 1000); }
  // The log files of "\My Documents", by name.
  static std::vector<std::u16string> LogFiles() { return platform::files::ListDirectory(u"\\My Documents", u"*.txt"); }
  // Reads the file straight from the host folder that stands for the device's root, so the tests
  // see the exact bytes, line ends included.
  std::string Log(const std::string& name) const { return m_registry.Root().Read("My Documents/" + name); }

  // Declared first, so it is built before the clock and the debug capture and destroyed after
  // them.
  t7test::SeededRegistry m_registry;
  t7test::ScopedVirtualClock m_clock{100000};
  t7test::CapturedDebugOutput m_debug;
  window::Handle m_panel = nullptr;
};

TEST_F(BatteryLogger, ThePanelStartsWithItsTitleTheFirstIntervalAndTheLogHidden) {
  Open();
  EXPECT_EQ(window::GetText(m_panel), u"Ampwise 0.60");
  // Time does not move in this test, so no refresh has come due and these are the texts the panel
  // shows before its first reading.
  EXPECT_EQ(Text(control::kInterval), "1 s");
  EXPECT_EQ(Text(control::kCpuLoad), "100");
  EXPECT_EQ(Text(control::kVoltage), "0");
  EXPECT_FALSE(window::IsVisible(window::GetDlgItem(m_panel, control::kLogLabel)));
  window::Rect screen;
  window::GetRect(m_panel, &screen);
  EXPECT_EQ(screen.Width(), platform::process::GetMetric(platform::process::kScreenWidth)) << "full screen";
  const auto keys = platform::shell::MenuBarKeys(platform::shell::FindMenuBar(m_panel));
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->left.text, u"Quit");
  EXPECT_EQ(keys->right.text, u"Log");
  ASSERT_EQ(keys->right.menu.size(), 10u);
  EXPECT_EQ(keys->right.menu[5].label, u"= 5 Min");
  EXPECT_EQ(keys->right.menu[8].label, u"Start");

  // The main window: its class's icon and white background, and it owns the panel.
  window::ClassInfo info;
  ASSERT_TRUE(window::GetClassInfo(u"Voltery", &info));
  EXPECT_EQ(info.icon, 106u);
  EXPECT_EQ(window::Owner(m_panel), State().mainWindow);
  // Painted first, so that the pixels read back below hold the class's background.
  window::Update(State().mainWindow);
  std::vector<uint16_t> pixels;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(platform::gdi::ReadWindowPixels(State().mainWindow, &pixels, &width, &height));
  // A 16-bit pixel with all bits set is white. The first and the last pixel are opposite corners,
  // so the background must reach across the whole window.
  EXPECT_EQ(pixels.front(), 0xFFFF) << "white";
  EXPECT_EQ(pixels.back(), 0xFFFF);
}

TEST_F(BatteryLogger, ATemperatureBelowZeroShowsBelowZero) {
  SetReadings();
  // Replaces the 312 that SetReadings wrote, so it has to come second. Read as unsigned the value
  // would be 4294967244, and formatting quotient and remainder separately would give "-5.-2"; the
  // expected text rules out both.
  SetBattery(u"BatteryTemperature", uint32_t(-52));
  Open();
  Wait(1000);
  EXPECT_EQ(Text(control::kTemperature), "-5.2");
}

TEST_F(BatteryLogger, EachSecondTheReadingsAreShownInTheirFormats) {
  SetReadings();
  Open();
  // Stops one millisecond short of the interval, so together with the next wait it pins the first
  // refresh to exactly 1000 ms.
  Wait(999);
  EXPECT_EQ(Text(control::kVoltage), "0") << "not before the first second";
  Wait(1);
  EXPECT_EQ(Text(control::kVoltage), "3.912");
  EXPECT_EQ(Text(control::kTemperature), "31.2");
  EXPECT_EQ(Text(control::kCurrent), "-180");

  EXPECT_EQ(Text(control::kLifePercent), "57%");
  EXPECT_EQ(Text(control::kResistor), "47.3");
  EXPECT_EQ(Text(control::kKadc), "59%");
  EXPECT_EQ(Text(control::kWeightPercent), "58%");
  EXPECT_EQ(Text(control::kRarc), "60%");
  EXPECT_EQ(Text(control::kPdM), "7");
  EXPECT_EQ(Text(control::kAcr), "1234");
  EXPECT_EQ(Text(control::kFull), "1500");
  EXPECT_EQ(Text(control::kFirstDischargePercent), "3%");
  EXPECT_EQ(Text(control::kFirstDischargeAcr), "45");
  EXPECT_EQ(Text(control::kCharger), "Discharge");
  EXPECT_EQ(Text(control::kCycle), "12");
  // One second after the start time of 05:06:07: the local time moves along with the tick count.
  EXPECT_EQ(Text(control::kClock), "05:06:08");
}

TEST_F(BatteryLogger, TheChargerStatusIsNamed) {
  Open();
  // Only the first entry names its type; the braced ones after it take the same type. Status 3
  // stands for a value without a name of its own, which shows the same text as 0.
  for (const auto& [status, text] : {std::pair{1u, "AC"}, {2u, "USB"}, {0u, "Discharge"}, {3u, "Discharge"}}) {
    SetBattery(u"ChargerStatus", status);
    RefreshPanel(m_panel);
    EXPECT_EQ(Text(control::kCharger), text) << status;
  }
}

TEST_F(BatteryLogger, TheCpuLoadIsTheShareOfTimeNotIdleAndNeedsTimeToHavePassed) {
  Open();
  // Sets the starting point for the next calculation. After it 1000 ms pass, 250 of them idle, so
  // the load is (1000 - 250) * 100 / 1000 = 75.
  RefreshPanel(m_panel);
  m_clock.Advance(1000);
  m_clock.AdvanceIdle(250);
  RefreshPanel(m_panel);
  EXPECT_EQ(Text(control::kCpuLoad), "75");
  // Moves only the idle time; the tick count stays, so the time since the last refresh is 0 and
  // the earlier result must remain.
  m_clock.AdvanceIdle(10);
  RefreshPanel(m_panel);  // in the same millisecond: nothing to divide by
  EXPECT_EQ(Text(control::kCpuLoad), "75");
}

TEST(BatteryLoggerClock, TheCpuLoadSurvivesTheWrapOfTheTickCount) {
  t7test::SeededRegistry registry;
  // Starts 256 ms before the 32-bit count wraps, which the fixture's fixed start does not allow.
  // Advancing by 1000 leaves the count at 744, and only an unsigned difference still gives 1000;
  // with 900 ms idle the load is 10.
  t7test::ScopedVirtualClock clock(0xFFFFFF00u);
  ASSERT_TRUE(OpenLogger(1));
  RefreshPanel(State().panel);
  clock.Advance(1000);  // past the wrap
  clock.AdvanceIdle(900);
  RefreshPanel(State().panel);
  EXPECT_EQ(window::GetDlgItemText(State().panel, control::kCpuLoad), u"10");
  CloseLogger();
}

TEST(BatteryLoggerClock, TheFirstRefreshAfterLongIdleTimesCountsTheWholeTimeSinceStart) {
  t7test::SeededRegistry registry;
  t7test::ScopedVirtualClock clock(50000000);  // almost 14 hours
  clock.AdvanceIdle(45000000);                 // idle * 100 passes 32 bits
  ASSERT_TRUE(OpenLogger(1));
  // No earlier refresh exists, so the calculation covers all 50,000,000 ms, of which 45,000,000
  // are idle: a load of 10. In 32 bits, idle * 100 = 4,500,000,000 would wrap to 205,032,704,
  // which makes 4 percent idle and a load of 96.
  RefreshPanel(State().panel);
  EXPECT_EQ(window::GetDlgItemText(State().panel, control::kCpuLoad), u"10");
  CloseLogger();
}

TEST_F(BatteryLogger, ALogFileHoldsTheStartLineTheHeaderTheSamplesAndTheStopLine) {
  SetReadings();
  Open();
  ASSERT_TRUE(Choose(kCommandStart));
  EXPECT_TRUE(window::IsVisible(window::GetDlgItem(m_panel, control::kLogLabel)));
  Wait(2000);
  // Changed after two samples are written, so only the third line may differ. 4005 also checks
  // that the zeros after the decimal point are kept: 4.005, not 4.5.
  SetBattery(u"ChargerStatus", 2);
  SetBattery(u"BatteryVoltage", 4005);
  Wait(1000);
  EXPECT_EQ(Text(control::kLines), "3");
  ASSERT_TRUE(Choose(kCommandStop));
  EXPECT_FALSE(window::IsVisible(window::GetDlgItem(m_panel, control::kLogLabel)));

  ASSERT_EQ(LogFiles(), std::vector<std::u16string>{u"PowerLog_20260304050607.txt"});
  // The mask keeps just the nine read, write and execute bits; of these the file has only reading
  // and writing for its owner.
  EXPECT_EQ(std::filesystem::status(m_registry.Root().HostFolder() + "/My Documents/PowerLog_20260304050607.txt")
                    .permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The start and stop lines give the hour without a leading zero, the samples with one. Each line
  // but the last ends in a carriage return and a line feed.
  EXPECT_EQ(Log("PowerLog_20260304050607.txt"),
            "Start Detecting ...  5:06:07\r\n"
            "DateTime, BatteryLifePercent, dwBattWeightPercentage, dwKADC, dwRARC, BatteryVoltage, dwBattResistor, "
            "dwPd_M, BatteryTemperature, BatteryCurrent, dwACR, dwFL, dwFstDischgPcent, dwFstDischgACR, dwCycle, "
            "Status\r\n"
            "2026/03/04-05:06:08 57,58,59,60,3.912,47.3,7,31.2,-180,1234,1500,3,45,12,Discharge\r\n"
            "2026/03/04-05:06:09 57,58,59,60,3.912,47.3,7,31.2,-180,1234,1500,3,45,12,Discharge\r\n"
            "2026/03/04-05:06:10 57,58,59,60,4.005,47.3,7,31.2,-180,1234,1500,3,45,12,USB\r\n"
            "Stop  Detecting ...  5:06:10");
  const std::string debug = m_debug.Text();
  // The numbers are byte counts with the line end: the header has 208 characters and 2 more, and
  // the third sample, ending in "USB", has 76 and 2. A changed column or format changes them too.
  EXPECT_NE(debug.find("Vtery : $$ WriteLog Header\r\nVtery : -- WriteLog Header210\r\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find("Vtery : ++WriteLog 3\r\nVtery : $$ WriteLog\r\nVtery : -- WriteLog 78\r\n"), std::string::npos)
      << debug;
}

TEST_F(BatteryLogger, AnotherIntervalKeepsTheLogGoing) {
  Open();
  ASSERT_TRUE(Choose(kCommandStart));
  Wait(1000);
  ASSERT_EQ(State().lines, 1);
  ASSERT_TRUE(Choose(40016));  // "= 5 Min"
  EXPECT_EQ(Text(control::kInterval), "5 m");
  // If the one-second timer were still running beside the new one, lines would be added throughout
  // this wait.
  Wait(299000);
  EXPECT_EQ(State().lines, 1) << "the timer starts anew at 300,000 ms";
  Wait(1000);
  EXPECT_EQ(State().lines, 2);
  EXPECT_TRUE(State().logging);
  ASSERT_TRUE(Choose(40008));  // "= 10 Sec"
  EXPECT_EQ(Text(control::kInterval), "10 s");
  Wait(10000);
  EXPECT_EQ(State().lines, 3);
}

TEST_F(BatteryLogger, StartingTwiceKeepsTheFirstFileAndStopWithoutALogDoesNothing) {
  Open();
  // Has to come before the first start, because starting a log creates the folder whose absence is
  // checked next.
  ASSERT_TRUE(Choose(kCommandStop));
  EXPECT_FALSE(platform::files::Exists(u"\\My Documents")) << "nothing was made";
  EXPECT_EQ(m_debug.Text(), "");
  ASSERT_TRUE(Choose(kCommandStart));
  Wait(2000);
  // Two seconds after the first start, so a second file would be named PowerLog_20260304050609.txt
  // and appear in the list below.
  ASSERT_TRUE(Choose(kCommandStart));
  Wait(1000);
  EXPECT_EQ(LogFiles(), std::vector<std::u16string>{u"PowerLog_20260304050607.txt"});
  EXPECT_EQ(Text(control::kLines), "3") << "the count goes on";
}

TEST_F(BatteryLogger, WithoutTheBatteryDriverTheRefreshSaysSoAndLogsNothing) {
  SetBattery(u"BatteryVoltage", 3912);
  Open();
  ASSERT_TRUE(Choose(kCommandStart));
  // Taken away after the log has started, so the file exists and only the refresh meets the
  // missing driver. It is put back right after the wait, before any check.
  platform::devices::SetDriverPresent(u"BAT1:", false);
  Wait(1000);
  platform::devices::SetDriverPresent(u"BAT1:", true);
  EXPECT_TRUE(m_debug.Contains("** Error opening BAT1:\r\n")) << m_debug.Text();
  EXPECT_EQ(State().lines, 0);
  EXPECT_EQ(Text(control::kVoltage), "3.912") << "the power status is still shown";
  EXPECT_EQ(Text(control::kCharger), "0") << "the record's values are left as they were";
  // A sample begins with its date, while the start line has only a time, so "2026/" is found only
  // if a sample was written.
  EXPECT_EQ(Log("PowerLog_20260304050607.txt").find("2026/"), std::string::npos);
}

TEST_F(BatteryLogger, ALogFileThatCanNotBeMadeIsReportedAndNothingIsLogged) {
  // A plain file with the folder's name makes it impossible to create the folder, and with it the
  // log file.
  m_registry.Root().Write("My Documents", "a file where the folder should be");
  Open();
  ASSERT_TRUE(Choose(kCommandStart));
  EXPECT_TRUE(m_debug.Contains("** Error creating \\My Documents\\PowerLog_20260304050607.txt\r\n")) << m_debug.Text();
  EXPECT_FALSE(State().logging);
  Wait(1000);
  EXPECT_EQ(State().lines, 0);
  EXPECT_FALSE(m_debug.Contains("WriteLog"));
}

TEST_F(BatteryLogger, AnotherPlatformTypeGetsTheTwoColumnPanelWithTheSameControls) {
  // Written before Open(), because the panel's layout is chosen while the logger opens.
  m_registry.SetString(reg::kLocalMachine, u"System\\Platform", u"Type", u"SmartPhone");
  Open();
  const auto twoColumns = PanelTemplate(kPanelTwoColumns);
  ASSERT_TRUE(twoColumns);
  int checked = 0;
  for (const window::ControlTemplate& made : twoColumns->controls) {
    // Plain labels share this one id, so they cannot be looked up one by one.
    if (made.id == window::kStaticLabel) continue;
    window::Rect rect;
    ASSERT_TRUE(window::GetRect(window::GetDlgItem(m_panel, made.id), &rect)) << made.id;
    EXPECT_EQ(rect.left, made.x) << made.id;
    EXPECT_EQ(rect.top, made.y) << made.id;
    ++checked;
  }
  // Keeps the loop from passing with few or no controls compared.
  EXPECT_EQ(checked, 20);
  EXPECT_NE(PanelTemplate(kPanelPocketPc)->controls.size(), twoColumns->controls.size()) << "the labels differ";
}

TEST_F(BatteryLogger, QuitOrTheBackKeyEndsTheProgram) {
  for (const bool backKey : {false, true}) {
    SCOPED_TRACE(backKey ? "Back" : "Quit");
    Open();
    // Posted, not handled at once: the loop below takes it from the queue, as the program's own
    // loop would.
    if (backKey) {
      window::Post(m_panel, window::msg::kKeyDown, platform::shell::kKeyBack, 0);
    } else {
      ASSERT_TRUE(platform::shell::PressSoftKey(platform::shell::FindMenuBar(m_panel), 0));
    }
    window::Message message;
    bool quit = false;
    while (window::Peek(&message))
      if (message.message == window::msg::kQuit)
        quit = true;
      else
        HandleLoggerMessage(message);
    EXPECT_FALSE(window::IsWindow(m_panel));
    EXPECT_TRUE(quit);
    CloseLogger();
    window::Message rest;
    // Empties the queue, so that a quit message left from the first pass cannot satisfy the
    // second.
    while (window::Peek(&rest)) {
    }
  }
}

TEST_F(BatteryLogger, ASecondInstanceInThisProcessBringsTheFirstsWindowForward) {
  // A first instance: the mutex and a hidden window of the class, titled as the program.
  platform::NamedMutex first(u"Voltery");
  // The second instance finds the first by this class and title, so both must match the logger's
  // own. The style is 0, so the window starts hidden and being visible later is the result of the
  // call under test.
  window::RegisterClass({u"Voltery", &window::DefaultProcedure, 0});
  window::Handle firstWindow = window::Create(u"Voltery", u"Ampwise 0.60", 0, 0, 0, 10, 10, nullptr, nullptr);
  EXPECT_FALSE(OpenLogger(1));
  EXPECT_EQ(State().panel, nullptr) << "no panel of its own";
  EXPECT_EQ(window::GetForeground(), firstWindow);
  EXPECT_TRUE(window::IsVisible(firstWindow));
  window::Destroy(firstWindow);
}

TEST_F(BatteryLogger, ASecondInstanceInAnotherProcessBringsTheFirstsWindowForwardAndEnds) {
  Open();
  const window::Handle mainWindow = State().mainWindow;
  // Hidden and out of the foreground, so the checks at the end can pass only if the second
  // instance's request was carried out.
  window::Show(mainWindow, false);
  window::SetForeground(nullptr);
  platform::process::Started started;
  // Has to come before Start, which is given only the device name of the program.
  t7test::RegisterDevicePrograms();
  ASSERT_TRUE(platform::process::Start(u"Battery.exe", u"", &started));
  EXPECT_EQ(platform::process::Wait(started.processId, 10000), 0);
  // The request reaches this process's queue; the first's loop carries it out.
  EXPECT_TRUE(t7test::Eventually([&] {
    window::Message message;
    while (window::Peek(&message)) HandleLoggerMessage(message);
    return window::GetForeground() == mainWindow;
  }));
  EXPECT_TRUE(window::IsVisible(mainWindow));
  EXPECT_TRUE(window::IsWindow(m_panel)) << "the first goes on";
}

// The program itself: "--help" says what it does and ends with 0; an argument it does not know is
// refused with the usage.
TEST(BatteryProgram, HelpSaysWhatItDoesAndAnUnknownArgumentIsRefused) {
  t7test::TempDeviceRoot root;
  // The program is looked for beside the test's own executable, so the working directory does not
  // matter.
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Battery").string();
  const struct {
    const char* arguments;
    int exitCode;
    const char* said;
  } cases[] = {{"--help", 0, "The battery logger: a full-screen panel of the battery's readings"},
               {"-h", 0, "  --screenshot FILE  open the panel, refresh it once"},
               {"--frobnicate", 2,
                "Battery: unknown argument --frobnicate\nusage: Battery [--root DIR] [--screenshot FILE | --help]\n"},
               {"--screenshot", 2, "Battery: a value is missing after --screenshot\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const t7test::CommandResult run =
        t7test::RunCommand("env -u DISPLAY TESSEL7_ROOT='" + root.HostFolder() + "' '" + program + "' " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
  }
}

// The device root is the one --root names, as the player's, before $TESSEL7_ROOT: the logger's
// one-instance mutex lives in that root.
TEST(BatteryProgram, TheDeviceRootIsTheOneGiven) {
  t7test::TempDeviceRoot root, other;
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Battery").string();
  const std::string picture = root.HostFolder() + "/panel.png";
  // Both roots are given and differ, and --root comes last, so it must win over the environment
  // wherever it stands among the arguments.
  const t7test::CommandResult run = t7test::RunCommand("env -u DISPLAY TESSEL7_ROOT='" + other.HostFolder() + "' '" +
                                                       program + "' --screenshot '" + picture + "' --root '" +
                                                       root.HostFolder() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(picture));
  EXPECT_TRUE(std::filesystem::is_directory(root.HostFolder() + "/.mutexes"));
  // The mutex folder must not appear here even briefly made and left: the root has to be settled
  // before the mutex is taken.
  EXPECT_FALSE(std::filesystem::exists(other.HostFolder() + "/.mutexes"));
}

}  // namespace
