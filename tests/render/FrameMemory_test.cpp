// A frame of 100,000 sprites drawn headless: what its drawing holds at its peak (the GL driver's
// queue above all, which grows with every draw and vertex waiting in it) stays within a bound of the
// order of the memory ceiling, whether the sprites reach GL together in the frame's batch or each on
// its own, and every sprite's pixels are there.
#include <gtest/gtest.h>

#include "SceneRenderTest.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/QuadBatch.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::GLESSprite2D;
using tessel7::QuadBatch;
using Pixel = HeadlessGL::Pixel;

constexpr int kSprites = 100000;
// Tiles of 2 x 2 pixels over the left half.
constexpr int kTiles = 16 * 32;
constexpr long kBoundKib = 24 * 1024;

// Drawn together in the frame's batch, or each on its own.
class FrameMemoryTest : public SceneRenderTest, public ::testing::WithParamInterface<bool> {
 protected:
  FrameMemoryTest() { QuadBatch::SetEnabled(GetParam()); }
  ~FrameMemoryTest() override { QuadBatch::SetEnabled(true); }

  // The i-th sprite: the tiles, red over the top of the left half and green below, then sprites of
  // 1 x 1 pixel over the right half, about 48 over each pixel, yellow but for the last of each pixel,
  // blue.
  void AddSprite(int i) {
    auto* sprite = Add<GLESSprite2D>();
    if (i < kTiles) {
      const int x = 2 * (i % 16), y = 2 * (i / 16);
      sprite->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), fixed()));
      sprite->GetSize().Set(Size{Fixed(2), Fixed(2)});
      sprite->SetColor(y < 32 ? Color{255, 0, 0, 255} : Color{0, 255, 0, 255});
      return;
    }
    const int at = i % (32 * 64);
    sprite->GetPosition().Set(Vector3(Fixed(32 + at % 32), Fixed(-(at / 32)), fixed()));
    sprite->GetSize().Set(Size{Fixed(1), Fixed(1)});
    sprite->SetColor(i < kSprites - 32 * 64 ? Color{255, 255, 0, 255} : Color{0, 0, 255, 255});
  }
};

TEST_P(FrameMemoryTest, AFrameOfAHundredThousandSpritesStaysWithinItsBoundAndDrawsEachOfThem) {
  // The first sprites drawn first, so that the driver has made what it keeps for drawing them.
  for (int i = 0; i <= kTiles; ++i) AddSprite(i);
  Frame();
  for (int i = kTiles + 1; i < kSprites; ++i) AddSprite(i);
  m_update.BeginPass();
  m_clip.Update(m_update);  // what the engine holds for the nodes themselves

  const long growth = PeakGrowthHereKib([&] { Frame(); });
  ASSERT_GE(growth, 0);
  // A sanitizer's own bookkeeping grows with every allocation: the bound holds for plain builds.
  if (kMeasuresMemory) {
    EXPECT_LT(growth, kBoundKib) << "KiB at the peak of a frame of " << kSprites << " sprites";
  }

  EXPECT_EQ(CoverageOf(Pixel{255, 0, 0, 255}), (Coverage{0, 0, 32, 32, 32 * 32}));
  EXPECT_EQ(CoverageOf(Pixel{0, 255, 0, 255}), (Coverage{0, 32, 32, 32, 32 * 32}));
  EXPECT_EQ(CoverageOf(Pixel{0, 0, 255, 255}), (Coverage{32, 0, 32, 64, 32 * 64}));
}

INSTANTIATE_TEST_SUITE_P(Drawn, FrameMemoryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Together" : "EachOnItsOwn";
                         });

}  // namespace
}  // namespace t7test
