// The Lists sample played headless with its replay, end to end: the scene's script builds a
// collection, a library generator and a tile layout and hands them to the scene's list view; the
// replayed drag scrolls the list through the list view's mouse events, and the release lets the
// layout glide on. The frames written show the rows moving with the drag, gliding on after the
// release and at rest at the end.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Player.h"
#include "support/CapturedTrace.h"
#include "support/TempDeviceRoot.h"

namespace {

// The colours down the column at x = 240 of a written frame, one pixel every 4 rows, as 0xRRGGBB.
std::vector<unsigned> Column(const std::string& file) {
  FIBITMAP* picture = FreeImage_Load(FIF_PNG, file.c_str(), PNG_DEFAULT);
  std::vector<unsigned> column;
  if (picture == nullptr) return column;
  const unsigned height = FreeImage_GetHeight(picture);
  for (unsigned y = 0; y < height; y += 4) {
    RGBQUAD pixel{};
    FreeImage_GetPixelColor(picture, 240, height - 1 - y, &pixel);
    column.push_back(pixel.rgbRed << 16 | pixel.rgbGreen << 8 | pixel.rgbBlue);
  }
  FreeImage_Unload(picture);
  return column;
}

TEST(ListsSample, ADraggedListMovesWithThePointerGlidesOnAndComesToRest) {
  t7test::TempDeviceRoot root;
  const std::string folder = root.HostFolder();
  std::filesystem::copy(T7_SAMPLES_ROOT, folder, std::filesystem::copy_options::recursive);
  player::Options options;
  options.root = folder;
  options.frames = 160;
  options.quiet = true;
  options.scene = "/Samples/Lists/lists.t7";
  options.replay = T7_REPLAYS "/lists-scroll.replay";
  const std::vector<long> frames = {8, 19, 30, 150, 160};
  for (long frame : frames) options.screenshots[frame] = folder + "/frame" + std::to_string(frame) + ".png";
  t7test::CapturedTrace trace;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start()) << trace.Text();
    ASSERT_TRUE(player.Run()) << trace.Text();
  }
  std::vector<std::vector<unsigned>> columns;
  for (long frame : frames) {
    columns.push_back(Column(options.screenshots[frame]));
    ASSERT_FALSE(columns.back().empty()) << "frame " << frame;
  }
  EXPECT_TRUE(trace.Contains("lists: frame 10, offset 0")) << trace.Text();
  EXPECT_TRUE(trace.Contains("lists: frame 20, offset 160")) << "the rows follow the drag";
  EXPECT_NE(columns[0], columns[1]) << "dragged";
  EXPECT_NE(columns[1], columns[2]) << "gliding after the release";
  EXPECT_NE(columns[2], columns[3]);
  EXPECT_EQ(columns[3], columns[4]) << "at rest";
  EXPECT_TRUE(trace.Contains("lists: frame 150, offset 1408")) << trace.Text();
}

}  // namespace
