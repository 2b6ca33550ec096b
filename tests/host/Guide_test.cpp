// The example scene of docs/scenes.md, taken from the guide as it is written there (each block under
// its "file:" mark), played: the tap it describes turns the square red and is traced, and the list
// shows its rows. A guide whose example no longer plays fails here.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Player.h"
#include "platform/text.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "support/Utf16File.h"
#include "tessel7/ProblemTally.h"

namespace {

namespace fs = std::filesystem;

// The guide's files: device path to text, from each fenced block that follows a "file:" mark.
std::map<std::string, std::string> GuideFiles() {
  std::ifstream in(T7_DOCS "/scenes.md");
  std::map<std::string, std::string> files;
  std::string line, path;
  bool inBlock = false;
  while (std::getline(in, line)) {
    const std::string mark = "<!-- file: ";
    if (line.rfind(mark, 0) == 0) {
      path = line.substr(mark.size(), line.find(" -->") - mark.size());
    } else if (!path.empty() && line.rfind("```", 0) == 0) {
      if (inBlock) path.clear();
      inBlock = !inBlock;
    } else if (inBlock) {
      files[path] += line + "\n";
    }
  }
  return files;
}

// Writes the files into the root as the guide says to save them: XML as UTF-16 with its mark.
void WriteGuide(const std::string& root, const std::map<std::string, std::string>& files) {
  for (const auto& [path, text] : files) {
    const fs::path file = fs::path(root) / path;
    fs::create_directories(file.parent_path());
    const bool xml = file.extension() == ".t7" || file.extension() == ".xml";
    std::ofstream(file, std::ios::binary) << (xml ? t7test::Utf16File(platform::Utf8ToUtf16(text)) : text);
  }
}

RGBQUAD PixelAt(FIBITMAP* picture, unsigned x, unsigned y) {
  RGBQUAD pixel{};
  FreeImage_GetPixelColor(picture, x, FreeImage_GetHeight(picture) - 1 - y, &pixel);
  return pixel;
}

TEST(Guide, TheExampleScenePlaysAsTheGuideSays) {
  t7test::SeededRegistry registry;
  const std::string root = registry.Root().HostFolder();
  const auto files = GuideFiles();
  ASSERT_EQ(files.size(), 3u) << "the scene, its script and its strings";
  WriteGuide(root, files);
  std::ofstream(root + "/tap.replay") << "10 tap 80 180\n";

  player::Options options;
  options.root = root;
  options.frames = 30;
  options.quiet = true;
  options.scene = "/Samples/Guide/guide.t7";
  options.replay = root + "/tap.replay";
  options.screenshots.emplace(30, root + "/guide.png");
  t7test::CapturedTrace trace;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Run());
  }
  EXPECT_TRUE(trace.Contains("guide: tapped 1")) << trace.Text();
  EXPECT_EQ(ProblemTally::Summary(), "") << "nothing went wrong";

  FIBITMAP* picture = FreeImage_Load(FIF_PNG, (root + "/guide.png").c_str(), PNG_DEFAULT);
  ASSERT_NE(picture, nullptr);
  const RGBQUAD square = PixelAt(picture, 80, 180);
  EXPECT_GT(square.rgbRed, 200) << "the tapped square is red";
  EXPECT_LT(square.rgbGreen, 100);
  // The first row: its bar, and the light glyphs of "Row 1" on it.
  const RGBQUAD bar = PixelAt(picture, 300, 300);
  EXPECT_NEAR(bar.rgbBlue, 120, 12) << "the row's bar";
  int light = 0;
  for (unsigned y = 285; y < 335; ++y)
    for (unsigned x = 30; x < 120; ++x) light += PixelAt(picture, x, y).rgbRed > 200;
  FreeImage_Unload(picture);
  EXPECT_GT(light, 20) << "the row's label";
}

}  // namespace
