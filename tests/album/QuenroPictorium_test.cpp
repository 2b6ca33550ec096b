// Tests of the album's panel test: the HVGA sizes either way up, another size, and the answer kept
// after the metrics change.
#include "QuenroPictorium.h"

#include <gtest/gtest.h>

#include "platform/process.h"

namespace {

class PanelTest : public ::testing::Test {
 protected:
  ~PanelTest() override {
    platform::process::SetScreenSize(480, 640);
    QuenroPictorium::ForgetPanelForTest();
  }
  static bool PanelOf(int width, int height) {
    platform::process::SetScreenSize(width, height);
    QuenroPictorium::ForgetPanelForTest();
    return QuenroPictorium::IsPanelHVGA();
  }
};

TEST_F(PanelTest, HvgaEitherWayUpAndNothingElse) {
  const struct {
    int width, height;
    bool hvga;
  } cases[] = {{320, 480, true}, {480, 320, true}, {480, 800, false}, {320, 320, false}};
  for (const auto& c : cases) EXPECT_EQ(PanelOf(c.width, c.height), c.hvga) << c.width << " x " << c.height;
}

TEST_F(PanelTest, TheFirstAnswerIsKeptAfterTheMetricsChange) {
  ASSERT_TRUE(PanelOf(320, 480));
  platform::process::SetScreenSize(480, 800);
  EXPECT_TRUE(QuenroPictorium::IsPanelHVGA());
  ASSERT_FALSE(PanelOf(480, 800));
  platform::process::SetScreenSize(320, 480);
  EXPECT_FALSE(QuenroPictorium::IsPanelHVGA());
}

}  // namespace
