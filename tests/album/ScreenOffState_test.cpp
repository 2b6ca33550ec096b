// Tests of the screen-off state: the features are off exactly while the album is active and
// presenting, and are switched only on a change.
#include "ScreenOffState.h"

#include <gtest/gtest.h>

#include <vector>

#include "InstalledLogger.h"
#include "platform/devices.h"

namespace {

namespace devices = platform::devices;

// The disable words "LED1:" received since the last call.
std::vector<uint32_t> TakeRequests() {
  std::vector<uint32_t> words;
  for (const auto& request : devices::ScreenOffRequests()) words.push_back(request.disabledRequest);
  devices::ClearScreenOffRequests();
  return words;
}

TEST(ScreenOffState, FollowsActivationAndPresentationModeSwitchingOnChangesOnly) {
  albumtest::InstalledLogger logger;
  devices::ClearScreenOffRequests();
  ScreenOffState state;
  // Each step: activated, presentation mode, then the words sent and the features after it.
  struct Step {
    bool activated;
    int32_t mode;
    std::vector<uint32_t> sent;
    bool enabled;
  };
  const std::vector<Step> steps = {
      {true, 0, {}, true},      // Init
      {false, 90, {}, true},    // presenting while deactivated
      {true, 90, {3}, false},   // activated afterwards
      {true, 90, {}, false},    // no change, no switch
      {true, 0, {0}, true},     // leaving
      {true, 0, {}, true},      // leaving again
      {true, 90, {3}, false},
      {false, 90, {0}, true},   // deactivated
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    state.activated = steps[i].activated;
    state.presentationMode = steps[i].mode;
    UpdateScreenOffFeatures(&state);
    EXPECT_EQ(TakeRequests(), steps[i].sent) << "step " << i;
    EXPECT_EQ(state.featuresEnabled, steps[i].enabled) << "step " << i;
  }
  EXPECT_TRUE(logger.HasRecord("SO_FEATURE_DISABLE_ALL"));
  EXPECT_TRUE(logger.HasRecord("SO_FEATURE_ENABLE_ALL"));

  // The album going away while presenting and active leaves the features on, once.
  state.activated = true;
  UpdateScreenOffFeatures(&state);
  TakeRequests();
  EnableScreenOffFeatures(&state);
  EnableScreenOffFeatures(&state);
  EXPECT_EQ(TakeRequests(), std::vector<uint32_t>{0});
  EXPECT_TRUE(state.featuresEnabled);
}

TEST(ScreenOffState, LeavingPresentationTwiceLogsTheSwitchOnce) {
  albumtest::InstalledLogger logger;
  ScreenOffState state{true, 90, true};
  UpdateScreenOffFeatures(&state);
  logger.Clear();
  state.presentationMode = 0;
  UpdateScreenOffFeatures(&state);
  UpdateScreenOffFeatures(&state);
  const std::string text = logger.Output().Text();
  const std::string record = "SO_FEATURE_ENABLE_ALL\n";
  EXPECT_EQ(text.find(record), text.rfind(record)) << text;
  EXPECT_NE(text.find(record), std::string::npos);
  devices::ClearScreenOffRequests();
}

}  // namespace
