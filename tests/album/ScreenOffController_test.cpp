// Tests of the screen-off request: the request word sent for each features value, the records,
// and a missing LED driver.
#include "ScreenOffController.h"

#include <gtest/gtest.h>

#include "InstalledLogger.h"
#include "platform/devices.h"
#include "platform/text.h"

namespace {

namespace devices = platform::devices;

TEST(ScreenOffController, SendsTheForbiddenFeaturesAndReportsAMissingDriver) {
  albumtest::InstalledLogger logger;
  // The zone's label is cut to its first eight characters.
  const std::string prefix = "[A][R][" + platform::Utf16ToUtf8(albumtest::TestProgramTitle()) + "][ScreenOf]";
  devices::ClearScreenOffRequests();
  struct Case {
    uint32_t features;
    uint32_t request;
  };
  for (Case c : {Case{3, 0}, Case{0, 3}, Case{1, 2}, Case{2, 1}}) {
    EXPECT_TRUE(SwitchScreenOffFeatures(11, c.features));
    const auto recorded = devices::ScreenOffRequests();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().notifyId, 11u);
    EXPECT_EQ(recorded.back().disabledRequest, c.request) << c.features;
  }
  EXPECT_TRUE(logger.Output().Contains(prefix + "SwitchScreenOffFeatures(11,0x2)\n")) << logger.Output().Text();
  EXPECT_TRUE(logger.Output().Contains(prefix + "SwitchScreenOffFeatures() return 1\n"));

  logger.Clear();
  devices::ClearScreenOffRequests();
  devices::SetDriverPresent(u"LED1:", false);
  EXPECT_FALSE(SwitchScreenOffFeatures(11, 3));
  devices::SetDriverPresent(u"LED1:", true);
  EXPECT_TRUE(devices::ScreenOffRequests().empty());
  EXPECT_TRUE(logger.Output().Contains(prefix + "Open device handle failed.\n" + prefix +
                                       "SwitchScreenOffFeatures() return 0\n"))
      << logger.Output().Text();
}

// The zone belongs to the logger of the moment: a logger installed after another one used the zone
// (a test after another) gets it at its own first use, so tests do not depend on their order.
TEST(ScreenOffController, TheZoneIsRegisteredWithEachLoggerAtItsFirstUse) {
  const std::string record =
      "[A][R][" + platform::Utf16ToUtf8(albumtest::TestProgramTitle()) + "][ScreenOf]SwitchScreenOffFeatures(7,0x3)\n";
  for (int logger = 0; logger < 2; ++logger) {
    albumtest::InstalledLogger installed;
    EXPECT_TRUE(SwitchScreenOffFeatures(7, 3));
    EXPECT_TRUE(installed.Output().Contains(record)) << "logger " << logger;
  }
}

}  // namespace
