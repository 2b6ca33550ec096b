// Tests of the player's command line: the defaults, every option, the arguments it refuses, and
// the help, whose registry example must be one the registry reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Options.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/SeededRegistry.h"
#include "tessel7/text/LocaleID.h"

namespace {

using player::Options;

// Runs ParseOptions on the arguments as main would pass them: the program's name goes in first,
// since argv[0] is not an option. The vector is taken by value, so the insertion stays local. The
// options are handed on as they are, not reset, so a test that parses into the same object twice
// also sees what the first parse left there.
bool Parse(std::vector<const char*> args, Options* options, std::string* error, bool displaySet = false) {
  args.insert(args.begin(), "tessel7-player");
  return player::ParseOptions(static_cast<int>(args.size()), args.data(), displaySet, options, error);
}

// With no arguments, the last parameter alone decides between a window and headless, and
// --headless wins over a display that is set.
TEST(PlayerOptions, DefaultsFollowTheDisplay) {
  Options options;
  std::string error;
  ASSERT_TRUE(Parse({}, &options, &error));
  EXPECT_EQ(480, options.width);
  EXPECT_EQ(800, options.height);
  EXPECT_EQ(60, options.frames);
  // The limit is held in bytes: 512 << 20 is 536,870,912, or 512 MB.
  EXPECT_EQ(size_t(512) << 20, options.scriptMemoryBytes);
  EXPECT_EQ(5000u, options.scriptTimeMs);
  EXPECT_FALSE(options.windowed);
  ASSERT_TRUE(Parse({}, &options, &error, true));
  EXPECT_TRUE(options.windowed);
  ASSERT_TRUE(Parse({"--headless"}, &options, &error, true));
  EXPECT_FALSE(options.windowed);
}

TEST(PlayerOptions, EveryOptionIsRead) {
  Options options;
  std::string error;
  // Two values hold their own separator a second time: "7:dir/b:c.png" splits at the first colon
  // and "path=C:\a=b" at the first equals sign. "empty=" is a setting with an empty value, not an
  // error.
  ASSERT_TRUE(Parse({"--root", "dev", "--size", "320x240", "--window", "--frames", "7", "--screenshot",
                     "3:a.png", "--screenshot", "7:dir/b:c.png", "--replay", "taps.txt", "--profile", "--quiet",
                     "--service", "A.dll", "--service", "/x/libb.so", "--setting", "path=C:\\a=b", "--setting",
                     "empty=", "--script-memory", "64", "--script-time", "0.25", "scene.t7"},
                    &options, &error))
      << error;
  EXPECT_EQ("dev", options.root);
  EXPECT_EQ(320, options.width);
  EXPECT_EQ(240, options.height);
  EXPECT_TRUE(options.windowed);
  EXPECT_EQ(7, options.frames);
  EXPECT_EQ((std::multimap<long, std::string>{{3, "a.png"}, {7, "dir/b:c.png"}}), options.screenshots);
  // A fresh object, as the screenshots of the first parse would still be in the other one. The
  // container is a multimap so that both files of frame 5 are kept.
  Options twice;
  ASSERT_TRUE(Parse({"--screenshot", "5:a.png", "--screenshot", "5:b.png"}, &twice, &error));
  EXPECT_EQ((std::multimap<long, std::string>{{5, "a.png"}, {5, "b.png"}}), twice.screenshots)
      << "two files for one frame";
  EXPECT_EQ("taps.txt", options.replay);
  EXPECT_EQ((std::vector<std::string>{"A.dll", "/x/libb.so"}), options.services);
  EXPECT_EQ((std::map<std::string, std::string>{{"path", "C:\\a=b"}, {"empty", ""}}), options.settings);
  EXPECT_EQ(size_t(64) << 20, options.scriptMemoryBytes);
  // Given in seconds, kept in milliseconds: 0.25 becomes 250, and the frame's limit derived from
  // it is 2 * 250 = 500.
  EXPECT_EQ(250u, options.scriptTimeMs);
  EXPECT_EQ(500u, player::FrameScriptTimeMs(options)) << "a frame's scripts: twice a call's unless given";
  ASSERT_TRUE(Parse({"--script-time", "0"}, &options, &error));
  EXPECT_EQ(0u, options.scriptTimeMs) << "no limit";
  // Twice zero is still zero, so lifting a call's limit lifts the frame's too.
  EXPECT_EQ(0u, player::FrameScriptTimeMs(options));
  ASSERT_TRUE(Parse({"--frame-script-time", "1.5"}, &options, &error));
  // A frame limit that is given replaces the doubled one: the call's limit is still 0 here, yet
  // the result is 1500.
  EXPECT_EQ(1500u, player::FrameScriptTimeMs(options));
  // These values come from the first, long command line: the parses since then named none of them
  // and must have left them alone.
  EXPECT_TRUE(options.profiling);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ("scene.t7", options.scene);
  EXPECT_FALSE(options.help);
  ASSERT_TRUE(Parse({"--help"}, &options, &error));
  EXPECT_TRUE(options.help);
  // A new object again, since quiet is still set in the other one.
  Options verbose;
  ASSERT_TRUE(Parse({"--verbose"}, &verbose, &error));
  EXPECT_TRUE(verbose.verbose);
  EXPECT_FALSE(verbose.quiet);
}

TEST(PlayerOptions, SecondsAloneLiftTheFrameLimit) {
  Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--seconds", "2.5"}, &options, &error));
  EXPECT_DOUBLE_EQ(2.5, options.seconds);
  // The default of 60 frames would end the run early, so --seconds alone turns it into 0, no frame
  // limit; a count given beside it stands.
  EXPECT_EQ(0, options.frames);
  ASSERT_TRUE(Parse({"--seconds", "1", "--frames", "4"}, &options, &error));
  EXPECT_EQ(4, options.frames);
}

TEST(PlayerOptions, MalformedArgumentsAreRefusedWithAReason) {
  // Near misses of accepted values: frame 0 is refused because screenshots count from 1, "=v" has
  // no name, and the twenty-digit count overflows a 64-bit long. Zero is refused for --seconds and
  // --script-memory, though --script-time takes it.
  const std::vector<std::vector<const char*>> refused = {
      {"--size", "480"},       {"--size", "0x800"},       {"--size", "480x-1"},     {"--size", "480x800x2"},
      {"--frames", "-1"},      {"--frames", "ten"},       {"--frames", "99999999999999999999"},
      {"--seconds", "0"},      {"--seconds", "nan"},      {"--seconds", "1s"},
      {"--screenshot", "a.png"}, {"--screenshot", "0:a.png"}, {"--screenshot", "2:"},
      {"--setting", "novalue"}, {"--setting", "=v"},      {"--service"},
      {"--root"},              {"--replay"},              {"--bogus"},               {"a.t7", "b.t7"},
      {"--script-memory", "0"}, {"--script-memory", "1.5"}, {"--script-memory", "2000000"},
      {"--script-time", "-1"}, {"--script-time", "x"},    {"--script-time", "90000"}, {"--script-time"},
      {"--frame-script-time", "-1"}, {"--frame-script-time", "90000"}, {"--frame-script-time"},
      {"--quiet", "--verbose"}};
  for (const auto& args : refused) {
    // Fresh for each case, so that an error left by the one before can't pass for this one's
    // reason.
    Options options;
    std::string error;
    std::string joined;
    for (const char* arg : args) joined += std::string(arg) + " ";
    EXPECT_FALSE(Parse(args, &options, &error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
}

TEST(PlayerOptions, TheHelpHasALineForEachOptionTheExitCodesAndTheLocaleTable) {
  const std::string help = player::Help();
  // The newline, the two blanks before and the blank after tie each match to the start of a help
  // line and to the whole option text.
  for (const char* option : {"--root DIR", "--size WxH", "--headless", "--window", "--frames N", "--seconds S",
                             "--screenshot FRAME:FILE", "--replay FILE", "--service LIBRARY", "--setting NAME=VALUE", "--script-memory MB", "--script-time S", "--frame-script-time S", "--profile", "--quiet",
                             "--verbose", "-h, --help"})
    EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  57 "}) EXPECT_NE(help.find(code), std::string::npos);
  // The entries come from the engine's own table, so a locale added there must show up in the
  // help, its number in decimal.
  for (int i = 0; i < tessel7::LocaleID::GetLocaleIDCount(); ++i) {
    const tessel7::LocaleID& locale = tessel7::LocaleID::GetLocaleIDByIndex(i);
    const std::string entry = std::to_string(locale.lcid) + " " + platform::Utf16ToUtf8(locale.code);
    EXPECT_NE(help.find(entry), std::string::npos) << entry;
  }
}

TEST(PlayerOptions, TheHelpsRegistryExampleIsReadAsItSays) {
  const std::string help = player::Help();
  const size_t start = help.find("  REGEDIT4");
  ASSERT_NE(start, std::string::npos);
  std::string example;
  // Takes the help from the example's first line to its end and strips the two-blank indent,
  // without which the file would not start with REGEDIT4. Text added after the example would land
  // in the registry file, and the last line needs its newline too, as the next start is counted
  // from it.
  for (size_t line = start; line < help.size();) {
    const size_t end = help.find('\n', line);
    example += help.substr(line, end - line).erase(0, 2) + "\n";
    line = end + 1;
  }
  t7test::SeededRegistry registry;
  registry.Root().Write("registry.reg", example);
  // The file is written after the registry was set up, so it has to be read again before the
  // values are checked.
  platform::registry::Reload();
  EXPECT_EQ(platform::locale::SystemLcid(), 0x407u);
  EXPECT_EQ(platform::registry::ReadDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta",
                                          u"tessel7RenderingUpperLimit"),
            60u);
}

}  // namespace
