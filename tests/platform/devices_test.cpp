// Tests of the device drivers: the LED driver records the screen-off requests it accepts and
// refuses anything else; a driver taken away cannot be opened.
#include "platform/devices.h"

#include <gtest/gtest.h>

namespace {

namespace devices = platform::devices;

TEST(Devices, TheLedDriverRecordsTheScreenOffRequestsItAccepts) {
  devices::ClearScreenOffRequests();
  devices::Handle led = devices::Open(u"led1:");
  ASSERT_NE(led, nullptr);
  const devices::ScreenOffRequest request{11, 3};
  EXPECT_TRUE(devices::Control(led, devices::kScreenOffControl, &request, sizeof request));
  const uint32_t shortRecord = 1;
  EXPECT_FALSE(devices::Control(led, devices::kScreenOffControl, &shortRecord, sizeof shortRecord));
  EXPECT_FALSE(devices::Control(led, 0x80020035, &request, sizeof request));
  EXPECT_FALSE(devices::Control(led, devices::kScreenOffControl, nullptr, sizeof request));
  EXPECT_TRUE(devices::Close(led));
  const auto recorded = devices::ScreenOffRequests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].notifyId, 11u);
  EXPECT_EQ(recorded[0].disabledRequest, 3u);
  devices::ClearScreenOffRequests();
  EXPECT_TRUE(devices::ScreenOffRequests().empty());
}

TEST(Devices, UnknownAndAbsentDriversDoNotOpen) {
  EXPECT_EQ(devices::Open(u"LED2:"), nullptr);
  EXPECT_EQ(devices::Open(u""), nullptr);
  devices::SetDriverPresent(u"LED1:", false);
  EXPECT_EQ(devices::Open(u"LED1:"), nullptr);
  devices::SetDriverPresent(u"Led1:", true);
  devices::Handle led = devices::Open(u"LED1:");
  EXPECT_NE(led, nullptr);
  EXPECT_TRUE(devices::Close(led));
  EXPECT_FALSE(devices::Close(nullptr));
  EXPECT_FALSE(devices::Control(nullptr, devices::kScreenOffControl, nullptr, 0));
}

}  // namespace
