// Tests of the image provider's helpers: the bitmap file of a thumbnail (headers, masks, rows
// bottom-up), the white border on padded rows, and the texture resolutions setting read once.
#include "ImageProvider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CountedAlloc.h"
#include "InstalledLogger.h"
#include "platform/registry.h"

namespace {

// The top byte is widened to uint32_t before its shift, since as an int a byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Word(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }
uint16_t Half(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

TEST(ImageProviderTest, ATenByTenThumbnailMakesABitFieldBitmapFileWithItsRowsBottomUp) {
  std::vector<uint8_t> pixels(20 * 10);
  // Each row holds its own number plus one, so the top row is all 1 and the bottom row all 10,
  // which lets the last two checks tell the row order.
  for (int y = 0; y < 10; ++y) std::memset(pixels.data() + 20 * y, y + 1, 20);
  uint8_t* file = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(ImageProvider::MakeBitmapFile(10, 10, pixels.data(), &file, &size));
  // The 66 bytes before the pixels are a 14-byte file header, a 40-byte info header and three
  // 4-byte colour masks; with 200 bytes of pixels that makes the 266 expected at offset 2.
  ASSERT_EQ(size, 66u + 20 * 10);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  const struct {
    int offset;
    uint32_t value;
  } words[] = {{2, 266}, {6, 0}, {10, 66}, {14, 40}, {18, 10}, {22, 10}, {30, 3}, {34, 200},
               {38, 0},  {42, 0}, {46, 3}, {50, 0}, {54, 0xF800}, {58, 0x07E0}, {62, 0x001F}};
  for (const auto& w : words) EXPECT_EQ(Word(file + w.offset), w.value) << "at " << w.offset;
  EXPECT_EQ(Half(file + 26), 1);
  EXPECT_EQ(Half(file + 28), 16);
  EXPECT_EQ(file[66], 10) << "the bottom row comes first";
  EXPECT_EQ(file[66 + 20 * 9], 1);
  CountedFree(file);
}

TEST(ImageProviderTest, AnEmptySizeMakesNoBitmapFile) {
  uint8_t pixel[4] = {};
  // Both outputs start with something in them, so the checks show that a refused call resets them.
  uint8_t* file = pixel;
  uint32_t size = 7;
  EXPECT_FALSE(ImageProvider::MakeBitmapFile(0, 10, pixel, &file, &size));
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(ImageProviderTest, TheWhiteBorderLeavesTheInsideAndTheRowPadding) {
  const int w = 5, h = 4, stride = 12;  // 10 bytes of pixels and 2 of padding a row
  std::vector<uint8_t> pixels(stride * h, 0);
  ImageProvider::DrawWhiteBorder(pixels.data(), w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = y == 0 || y == h - 1 || x == 0 || x == w - 1;
      EXPECT_EQ(Half(&pixels[y * stride + x * 2]), edge ? 0xFFFF : 0) << x << "," << y;
    }
    const bool whole = y == 0 || y == h - 1;  // the first and last rows are filled whole
    // In a middle row the last pixel takes bytes 8 and 9, so byte 10 is the first of the padding
    // and stays 0.
    EXPECT_EQ(pixels[y * stride + 10], whole ? 0xFF : 0) << "row " << y;
  }
}

TEST(ImageProviderTest, TheTextureResolutionsAreReadOnceAndZeroWhenMissing) {
  albumtest::InstalledLogger log;
  // An earlier test in the process may have left a value kept, which would hide the registry.
  ImageProvider::ForgetTextureResolutionsForTest();
  EXPECT_EQ(ImageProvider::GetTextureResolutions(), 0u);
  // The second number is the result of the registry read: 2 here with the value missing, 0 below
  // once it is there.
  EXPECT_TRUE(log.HasRecord("rezor_photo_texture_resolutions:00000000  00000002"));

  namespace reg = platform::registry;
  reg::Key key = nullptr;
  ASSERT_EQ(reg::CreateKey(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", &key), reg::kSuccess);
  const uint32_t value = 0x01110100;
  ASSERT_EQ(reg::SetValue(key, u"rezor_photo_texture_resolutions", 4, &value, sizeof value), reg::kSuccess);
  reg::CloseKey(key);
  EXPECT_EQ(ImageProvider::GetTextureResolutions(), 0u) << "kept for the process";
  ImageProvider::ForgetTextureResolutionsForTest();
  EXPECT_EQ(ImageProvider::GetTextureResolutions(), value);
  EXPECT_TRUE(log.HasRecord("rezor_photo_texture_resolutions:01110100  00000000"));
  // Drops the value kept from this test's registry, so later tests don't get it.
  ImageProvider::ForgetTextureResolutionsForTest();
}

}  // namespace
