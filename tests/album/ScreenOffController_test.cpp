// Tests of the screen-off request: the request word sent for each features value, the records,
// and a missing LED driver.
#include "ScreenOffController.h"

#include <gtest/gtest.h>

#include "InstalledLogger.h"
#include "platform/devices.h"
#include "platform/text.h"

namespace {

namespace devices = platform::devices;

// One test: the zone is registered with the process's logger on the first call only.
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

}  // namespace
