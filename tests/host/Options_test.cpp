// Tests of the player's command line: the defaults, every option, and the arguments it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"

namespace {

using player::Options;

bool Parse(std::vector<const char*> args, Options* options, std::string* error, bool displaySet = false) {
  args.insert(args.begin(), "tessel7-player");
  return player::ParseOptions(static_cast<int>(args.size()), args.data(), displaySet, options, error);
}

TEST(PlayerOptions, DefaultsFollowTheDisplay) {
  Options options;
  std::string error;
  ASSERT_TRUE(Parse({}, &options, &error));
  EXPECT_EQ(480, options.width);
  EXPECT_EQ(800, options.height);
  EXPECT_EQ(60, options.frames);
  EXPECT_FALSE(options.windowed);
  ASSERT_TRUE(Parse({}, &options, &error, true));
  EXPECT_TRUE(options.windowed);
  ASSERT_TRUE(Parse({"--headless"}, &options, &error, true));
  EXPECT_FALSE(options.windowed);
}

TEST(PlayerOptions, EveryOptionIsRead) {
  Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--root", "dev", "--size", "320x240", "--window", "--frames", "7", "--screenshot",
                     "3:a.png", "--screenshot", "7:dir/b:c.png", "--replay", "taps.txt", "--profile", "--quiet",
                     "scene.t7"},
                    &options, &error))
      << error;
  EXPECT_EQ("dev", options.root);
  EXPECT_EQ(320, options.width);
  EXPECT_EQ(240, options.height);
  EXPECT_TRUE(options.windowed);
  EXPECT_EQ(7, options.frames);
  EXPECT_EQ((std::map<long, std::string>{{3, "a.png"}, {7, "dir/b:c.png"}}), options.screenshots);
  EXPECT_EQ("taps.txt", options.replay);
  EXPECT_TRUE(options.profiling);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ("scene.t7", options.scene);
  EXPECT_FALSE(options.help);
  ASSERT_TRUE(Parse({"--help"}, &options, &error));
  EXPECT_TRUE(options.help);
}

TEST(PlayerOptions, SecondsAloneLiftTheFrameLimit) {
  Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--seconds", "2.5"}, &options, &error));
  EXPECT_DOUBLE_EQ(2.5, options.seconds);
  EXPECT_EQ(0, options.frames);
  ASSERT_TRUE(Parse({"--seconds", "1", "--frames", "4"}, &options, &error));
  EXPECT_EQ(4, options.frames);
}

TEST(PlayerOptions, MalformedArgumentsAreRefusedWithAReason) {
  const std::vector<std::vector<const char*>> refused = {
      {"--size", "480"},       {"--size", "0x800"},       {"--size", "480x-1"},     {"--size", "480x800x2"},
      {"--frames", "-1"},      {"--frames", "ten"},       {"--frames", "99999999999999999999"},
      {"--seconds", "0"},      {"--seconds", "nan"},      {"--seconds", "1s"},
      {"--screenshot", "a.png"}, {"--screenshot", "0:a.png"}, {"--screenshot", "2:"},
      {"--root"},              {"--replay"},              {"--bogus"},               {"a.t7", "b.t7"}};
  for (const auto& args : refused) {
    Options options;
    std::string error;
    std::string joined;
    for (const char* arg : args) joined += std::string(arg) + " ";
    EXPECT_FALSE(Parse(args, &options, &error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
}

}  // namespace
