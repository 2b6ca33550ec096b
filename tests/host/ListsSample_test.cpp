// The Lists sample played headless with its replay, end to end: the scene's script builds a
// collection, a library generator and a tile layout for the upper list view, and a collection in
// groups, a sequential generator with a header component and a sequential layout for the lower one;
// each replayed drag scrolls its list through a scroll physics fed from the list view's mouse
// events, and the flick at the release lets the layout glide on; a tap on each list once it is at rest
// is a tap, on the entry under it. The frames written show each list's rows moving with its drag, gliding on
// after the release and at rest at the end, while the other list stays where it is. A frame of both
// lists scrolling, their rows each a bar and an icon, is a handful of draws.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Player.h"
#include "SampleDevice.h"
#include "support/CapturedTrace.h"
#include "support/ScenePlayer.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/QuadBatch.h"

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

// The upper and the lower list's part of a column (the screen's top and bottom half).
struct Halves {
  std::vector<unsigned> upper, lower;
};
Halves Split(const std::vector<unsigned>& column) {
  const auto middle = column.begin() + static_cast<long>(column.size() / 2);
  return {{column.begin(), middle}, {middle, column.end()}};
}

// The offset the sample traced for the list at the frame; -1 when it traced none.
long TracedOffset(const t7test::CapturedTrace& trace, const std::string& list, long frame) {
  const std::string text = trace.Text();
  const std::string key = list + ": frame " + std::to_string(frame) + ", offset ";
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::stol(text.substr(at + key.size()));
}

TEST(ListsSample, EachDraggedListMovesWithThePointerGlidesOnAndComesToRest) {
  t7test::TempDeviceRoot root;
  const std::string folder = root.HostFolder();
  hosttest::CopySamples(folder);
  player::Options options;
  options.root = folder;
  options.frames = 260;
  options.quiet = true;
  options.scene = "/Samples/Lists/lists.t7";
  options.replay = T7_REPLAYS "/lists-scroll.replay";
  // The upper list is dragged over frames 10 to 20, the lower one over frames 40 to 50.
  const std::vector<long> frames = {8, 19, 30, 38, 49, 60, 150, 160, 190, 200};
  for (long frame : frames) options.screenshots.emplace(frame, folder + "/frame" + std::to_string(frame) + ".png");
  t7test::CapturedTrace trace;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start()) << trace.Text();
    ASSERT_TRUE(player.Run()) << trace.Text();
  }
  std::map<long, Halves> at;
  for (long frame : frames) {
    const std::vector<unsigned> column = Column(folder + "/frame" + std::to_string(frame) + ".png");
    ASSERT_FALSE(column.empty()) << "frame " << frame;
    at[frame] = Split(column);
  }
  // The pan follows the pointer exactly. The flick's speed is the replay's own (each event carries
  // its frame's time), so it glides alike on a slow machine; its direction and its end are checked.
  EXPECT_EQ(TracedOffset(trace, "lists", 10), 0) << trace.Text();
  EXPECT_EQ(TracedOffset(trace, "lists", 20), 160) << "the rows follow the drag";
  EXPECT_GT(TracedOffset(trace, "lists", 150), 200) << "the flick glides on";
  EXPECT_EQ(TracedOffset(trace, "lists", 150), TracedOffset(trace, "lists", 200));
  EXPECT_NE(at[8].upper, at[19].upper) << "dragged";
  EXPECT_NE(at[19].upper, at[30].upper) << "gliding after the release";
  EXPECT_NE(at[30].upper, at[150].upper);
  EXPECT_EQ(at[150].upper, at[160].upper) << "at rest";
  EXPECT_EQ(at[160].upper, at[200].upper) << "and left there by the other list's drag";

  EXPECT_EQ(at[8].lower, at[38].lower) << "the grouped list stays while the upper one moves";
  EXPECT_EQ(TracedOffset(trace, "groups", 40), 0) << trace.Text();
  EXPECT_EQ(TracedOffset(trace, "groups", 50), 160) << "the rows and headers follow the drag";
  EXPECT_GT(TracedOffset(trace, "groups", 190), 200) << "the flick glides on";
  EXPECT_EQ(TracedOffset(trace, "groups", 190), TracedOffset(trace, "groups", 200));
  EXPECT_NE(at[38].lower, at[49].lower) << "dragged";
  EXPECT_NE(at[49].lower, at[60].lower) << "gliding after the release";
  EXPECT_NE(at[60].lower, at[190].lower);
  EXPECT_EQ(at[190].lower, at[200].lower) << "at rest";
  // The first tap on each list after its glide is a tap, on the entry under it: the upper list's
  // rows are 80 high, its top 40 pixels down the screen.
  const std::string traced = trace.Text();
  const long upper = TracedOffset(trace, "lists", 200);
  EXPECT_NE(traced.find("lists: tapped entry " + std::to_string((upper + 300 - 40) / 80) + "\n"), std::string::npos)
      << traced;
  EXPECT_NE(traced.find("groups: tapped entry "), std::string::npos) << traced;
  EXPECT_EQ(TracedOffset(trace, "lists", 200), TracedOffset(trace, "lists", 260)) << "a tap does not scroll";
  // The header component's band (200, 60, 90 as the screen's 16-bit colours show it) shows between the groups.
  constexpr unsigned kHeader = 0xCE3C5A;
  for (long frame : {38L, 200L})
    EXPECT_NE(std::find(at[frame].lower.begin(), at[frame].lower.end(), kHeader), at[frame].lower.end())
        << "frame " << frame;
}

// The draws of the next frame, each list having scrolled 40 pixels.
uint64_t DrawsOfAScrolledFrame(t7test::ScenePlayer& player) {
  EXPECT_EQ("", player.Run("List:ApplyScrollDelta(Vector3F(0, -40, 0)) Groups:ApplyScrollDelta(Vector3F(0, -40, 0))"));
  const uint64_t before = CGLESStateMachine::Instance().DrawCalls();
  player.Frames(1);
  return CGLESStateMachine::Instance().DrawCalls() - before;
}

TEST(ListsSample, AFrameOfBothScrollingListsIsAHandfulOfDraws) {
  t7test::ScenePlayer player(480, 800);
  hosttest::CopySamples(player.Root().HostFolder());
  ASSERT_TRUE(player.Load(u"\\Samples\\Lists\\lists.t7"));
  player.Frames(2);  // the rows made and their icon loaded
  // Each list behind its mask: its bars, headers and indicator thumb in one draw, its icons in
  // another (the indicator's track is transparent: it draws nothing).
  EXPECT_LE(DrawsOfAScrolledFrame(player), 4u);
  tessel7::QuadBatch::SetEnabled(false);
  EXPECT_GE(DrawsOfAScrolledFrame(player), 20u) << "a draw for every bar and every icon";
  tessel7::QuadBatch::SetEnabled(true);
}

}  // namespace
