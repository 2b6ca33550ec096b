// The start-up floor's frame against the player's: hello-gl-frame (bench/hello_gl_frame.cpp) draws
// the Hello sample's first frame straight with GL, and must show the same objects in the same places
// as the player's screenshot of frame 1, or the start-up pair compares unequal work. Fonts' hinting,
// the pictures' dithering and the native windows' text placement may differ a little, so the
// comparison is loose: few pixels far apart, and no 20 x 20 block whose average colour differs much
// (an object missing, added or moved by a few pixels changes whole blocks).
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SampleDevice.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr int kWidth = 480, kHeight = 800, kBlock = 20;

// The picture's pixels as RGB, top row first; empty when it cannot be read or is not 480 x 800.
std::vector<int> Pixels(const std::string& path) {
  std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)> picture(FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT),
                                                         FreeImage_Unload);
  std::vector<int> rgb;
  if (!picture || int(FreeImage_GetWidth(picture.get())) != kWidth || int(FreeImage_GetHeight(picture.get())) != kHeight)
    return rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      RGBQUAD pixel{};
      FreeImage_GetPixelColor(picture.get(), unsigned(x), unsigned(kHeight - 1 - y), &pixel);  // stored bottom up
      rgb.insert(rgb.end(), {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue});
    }
  return rgb;
}

TEST(HelloGlFrame, DrawsThePlayersFirstFrameOfHello) {
  t7test::TempDeviceRoot root;
  hosttest::CopySamples(root.HostFolder());
  const std::string player = root.HostFolder() + "/player.png", floor = root.HostFolder() + "/floor.png";
  ASSERT_EQ(std::system(("'" T7_PLAYER "' --root '" + root.HostFolder() + "' --headless --frames 1 --quiet --screenshot 1:'" +
                         player + "' /Samples/Hello/hello.t7 >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("'" T7_HELLO_GL_FRAME "' '" + root.HostFolder() + "/Samples/Hello' --png '" + floor + "' >/dev/null")
                            .c_str()),
            0);
  const std::vector<int> a = Pixels(player), b = Pixels(floor);
  ASSERT_EQ(a.size(), size_t(kWidth * kHeight * 3));
  ASSERT_EQ(b.size(), a.size());

  int far = 0;  // pixels with a channel more than a quarter of its range apart
  for (size_t i = 0; i < a.size(); i += 3)
    far += std::max({std::abs(a[i] - b[i]), std::abs(a[i + 1] - b[i + 1]), std::abs(a[i + 2] - b[i + 2])}) > 64;
  double worstBlock = 0;  // the largest difference of a block's average channel, and where
  int worstX = 0, worstY = 0;
  for (int by = 0; by < kHeight; by += kBlock)
    for (int bx = 0; bx < kWidth; bx += kBlock)
      for (int channel = 0; channel < 3; ++channel) {
        long sum = 0;
        for (int y = by; y < by + kBlock; ++y)
          for (int x = bx; x < bx + kBlock; ++x) {
            const size_t at = (size_t(y) * kWidth + x) * 3 + channel;
            sum += a[at] - b[at];
          }
        const double difference = std::abs(double(sum)) / (kBlock * kBlock);
        if (difference > worstBlock) worstBlock = difference, worstX = bx, worstY = by;
      }
  const double farShare = 100.0 * far / (kWidth * kHeight);
  RecordProperty("farPixelsPercent", std::to_string(farShare));
  RecordProperty("worstBlockDifference", std::to_string(worstBlock));
  std::printf("pixels far apart: %.2f %%, worst block's average difference: %.1f of 255 (the block at %d, %d)\n", farShare,
              worstBlock, worstX, worstY);
  EXPECT_LT(farShare, 3.0);
  EXPECT_LT(worstBlock, 48.0);
}

}  // namespace
