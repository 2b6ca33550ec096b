// Tests of the display's settings: the orientation is asked and changed through the display-settings
// call, kept in the registry for every process, and turns the screen metrics on their side at 90 and
// 270 degrees; bad records, flags and orientations are refused with their codes.
#include "platform/display.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/registry.h"
#include "support/SeededRegistry.h"

namespace {

namespace display = platform::display;
namespace process = platform::process;
namespace reg = platform::registry;

constexpr char16_t kRotation[] = u"System\\GDI\\Rotation";

// Makes a record that passes the checks: everything zero but the size, the bit that says the
// orientation field counts, and the orientation.
display::DEVMODE Record(uint32_t orientation = display::DMDO_0) {
  display::DEVMODE mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = display::DM_DISPLAYORIENTATION;
  mode.dmDisplayOrientation = orientation;
  return mode;
}

// Asks for a real change on the default display and returns the result code unaltered, so that
// tests can compare refusals too.
long Apply(uint32_t orientation) {
  display::DEVMODE mode = Record(orientation);
  return display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, display::CDS_RESET, nullptr);
}

// The orientation the query reports, or the query's failure code as a negative number.
long Query() {
  // 77 is no orientation, so a query that succeeds without filling in the field is noticed.
  display::DEVMODE mode = Record(77);
  const long result = display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, display::CDS_TEST, nullptr);
  return result == display::DISP_CHANGE_SUCCESSFUL ? long(mode.dmDisplayOrientation) : result;
}

class Display : public ::testing::Test {
 protected:
  // The screen size is shared by the whole process. It is set upright before each test, so that
  // the expected widths hold, and again afterwards for the tests of other files.
  void SetUp() override { process::SetScreenSize(480, 640); }
  void TearDown() override { process::SetScreenSize(480, 640); }

  t7test::SeededRegistry m_registry;
};

TEST_F(Display, EachOrientationIsKeptAndTurnsTheMetricsAtNinetyAndTwoHundredSeventyDegrees) {
  EXPECT_EQ(Query(), long(display::DMDO_0)) << "upright when nothing is stored";
  struct Case {
    uint32_t orientation;
    int width, height;
  };
  // Each case differs from the one before it, so every step is a true change, and the last returns
  // the display to upright. At 270 degrees 480 by 640 reads as 640 by 480; at 180 the sides keep
  // their places.
  for (const Case& c : {Case{display::DMDO_270, 640, 480}, Case{display::DMDO_180, 480, 640},
                        Case{display::DMDO_90, 640, 480}, Case{display::DMDO_0, 480, 640}}) {
    SCOPED_TRACE(c.orientation);
    ASSERT_EQ(Apply(c.orientation), display::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(Query(), long(c.orientation));
    EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, kRotation, u"Orientation"), c.orientation);
    EXPECT_EQ(process::GetMetric(process::kScreenWidth), c.width);
    EXPECT_EQ(process::GetMetric(process::kScreenHeight), c.height);
  }
}

TEST_F(Display, AChangeWrittenByAnotherProcessIsReadAtOnce) {
  // Reading the metric first gives the process a chance to remember the upright orientation; the
  // later checks fail if it goes on using that.
  EXPECT_EQ(process::GetMetric(process::kScreenWidth), 480) << "upright, and the orientation known";
  // What another process wrote to the shared file (here written behind the registry's back).
  m_registry.Root().Write("registry.reg",
                          "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation]\r\n"
                          "\"Orientation\"=dword:00000004\r\n");
  // The stored 4 is DMDO_270, so the width becomes the upright height, 640.
  EXPECT_EQ(Query(), long(display::DMDO_270));
  EXPECT_EQ(process::GetMetric(process::kScreenWidth), 640);
}

TEST_F(Display, BadRecordsFlagsAndOrientationsAreRefused) {
  display::DEVMODE mode = Record();
  EXPECT_EQ(display::ChangeDisplaySettingsEx(nullptr, nullptr, nullptr, display::CDS_TEST, nullptr),
            display::DISP_CHANGE_BADPARAM);
  EXPECT_EQ(display::ChangeDisplaySettingsEx(u"\\\\.\\DISPLAY2", &mode, nullptr, display::CDS_TEST, nullptr),
            display::DISP_CHANGE_BADPARAM);
  // Any size other than that of the record is refused, whatever the other fields hold.
  mode.dmSize = 220;
  EXPECT_EQ(display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, display::CDS_TEST, nullptr),
            display::DISP_CHANGE_BADPARAM);
  mode = Record();
  EXPECT_EQ(display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0x1, nullptr), display::DISP_CHANGE_BADFLAGS);
  // The orientations are the codes 0, 1, 2 and 4, not degrees, so 90 and 270 are as wrong as 3 and
  // 8.
  for (const uint32_t notAnOrientation : {3u, 8u, 90u, 270u}) EXPECT_EQ(Apply(notAnOrientation), display::DISP_CHANGE_BADMODE);
  EXPECT_EQ(Query(), long(display::DMDO_0)) << "nothing was changed";

  // A record without the orientation field asks and changes nothing.
  mode = Record(display::DMDO_270);
  // The record still names 270 degrees, but with its field bit cleared that value is ignored and
  // the call succeeds.
  mode.dmFields = 0;
  EXPECT_EQ(display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, display::CDS_RESET, nullptr),
            display::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Query(), long(display::DMDO_0));
}

// Two kinds of bad value are stored: a DWORD that is no orientation, and the text "4", whose digit
// would be valid but whose type is not. The query reports the failure, while CurrentOrientation
// and the metrics fall back to upright.
TEST_F(Display, AnUnreadableOrientationFailsTheQueryAndReadsUpright) {
  m_registry.SetDword(reg::kLocalMachine, kRotation, u"Orientation", 3);
  EXPECT_EQ(Query(), display::DISP_CHANGE_FAILED);
  EXPECT_EQ(display::CurrentOrientation(), display::DMDO_0);
  EXPECT_EQ(process::GetMetric(process::kScreenWidth), 480);
  m_registry.SetString(reg::kLocalMachine, kRotation, u"Orientation", u"4");
  EXPECT_EQ(Query(), display::DISP_CHANGE_FAILED);
  EXPECT_EQ(Apply(display::DMDO_270), display::DISP_CHANGE_SUCCESSFUL) << "a change puts it right";
  EXPECT_EQ(Query(), long(display::DMDO_270));
}

TEST_F(Display, ADisplayThatCanNotTurnStaysUpright) {
  m_registry.SetDword(reg::kLocalMachine, kRotation, u"Rotatable", 0);
  EXPECT_EQ(Apply(display::DMDO_270), display::DISP_CHANGE_FAILED);
  // Asking for upright still succeeds, since it needs no turn.
  EXPECT_EQ(Apply(display::DMDO_0), display::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Query(), long(display::DMDO_0));
}

// From upright, the first call is a change, the second repeats it, the third turns back and the
// fourth comes after the unwatch, so two of four are heard.
TEST_F(Display, AWatchHearsEachChangeOfTheOrientation) {
  int heard = 0;
  // The callback holds a reference to the local counter, so the watch must be removed before the
  // test returns.
  const uint32_t watch = display::WatchOrientation([&heard] { ++heard; });
  ASSERT_NE(watch, 0u);
  Apply(display::DMDO_270);
  Apply(display::DMDO_270);
  Apply(display::DMDO_0);
  display::UnwatchOrientation(watch);
  Apply(display::DMDO_90);
  EXPECT_EQ(heard, 2) << "a change to what it was is none, and none is heard after the unwatch";
}

}  // namespace
