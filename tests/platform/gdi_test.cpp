// Tests of the graphics service's contexts and objects: 5-6-5 bitmaps and fills, selection and
// deletion rules, stale handles, colours and modes.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace gdi = platform::gdi;

// Sets only the size, so the tests rely on the default BitmapInfo being a 16-bit 5-6-5 one. A
// negative height asks for top-down rows, a positive one for bottom-up.
gdi::BitmapInfo Rgb565(int32_t width, int32_t height) {
  gdi::BitmapInfo info;
  info.width = width;
  info.height = height;
  return info;
}

TEST(GdiBitmaps, TopDown565SectionsFilledByBrushesAndClipped) {
  gdi::Dc screen = gdi::GetDc();
  ASSERT_NE(screen, nullptr);
  gdi::Dc dc = gdi::CreateCompatibleDc(screen);
  ASSERT_NE(dc, nullptr);
  void* bits = nullptr;
  gdi::Object bitmap = gdi::CreateDibSection(dc, Rgb565(3, -2), &bits);  // rows of 8 bytes
  ASSERT_NE(bitmap, nullptr);
  // Three pixels of 2 bytes make 6, padded to a multiple of 4, so row y starts at byte y * 8 and
  // not at y * 6.
  auto pixel = [&](int x, int y) { return reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(bits) + y * 8)[x]; };
  EXPECT_EQ(pixel(2, 1), 0);

  gdi::Object previous = gdi::SelectObject(dc, bitmap);
  EXPECT_NE(previous, nullptr);
  gdi::Object red = gdi::CreateSolidBrush(gdi::Rgb(255, 0, 0));
  EXPECT_TRUE(gdi::FillRect(dc, {-5, -5, 100, 1}, red));  // the first row only, clipped to the bitmap
  EXPECT_TRUE(gdi::FillRect(dc, {1, 1, 2, 2}, gdi::GetStockObject(gdi::kWhiteBrush)));
  // A null brush succeeds but paints nothing. Covering the whole bitmap with it must leave the red
  // and white from the two fills before.
  EXPECT_TRUE(gdi::FillRect(dc, {0, 0, 3, 2}, gdi::GetStockObject(gdi::kNullBrush)));
  // Full red is 31 in the top five bits: 31 << 11 = 0xF800.
  EXPECT_EQ(pixel(0, 0), 0xF800);
  EXPECT_EQ(pixel(2, 0), 0xF800);
  // Right and bottom edges are exclusive: the red fill ends before row 1, and {1, 1, 2, 2} is the
  // single pixel (1, 1).
  EXPECT_EQ(pixel(0, 1), 0);
  EXPECT_EQ(pixel(1, 1), 0xFFFF);

  // A selected bitmap can't be deleted; once deselected it can, and its handle is dead.
  EXPECT_FALSE(gdi::DeleteObject(bitmap));
  // SelectObject returns the object it displaces, so putting the first bitmap back hands over
  // ours.
  EXPECT_EQ(gdi::SelectObject(dc, previous), bitmap);
  EXPECT_TRUE(gdi::DeleteObject(bitmap));
  EXPECT_FALSE(gdi::DeleteObject(bitmap));
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidHandle);
  EXPECT_EQ(gdi::SelectObject(dc, bitmap), nullptr);
  EXPECT_TRUE(gdi::DeleteObject(red));
  EXPECT_FALSE(gdi::FillRect(dc, {0, 0, 1, 1}, red));

  // Stock objects outlive DeleteObject.
  gdi::Object white = gdi::GetStockObject(gdi::kWhiteBrush);
  EXPECT_TRUE(gdi::DeleteObject(white));
  EXPECT_EQ(gdi::GetStockObject(gdi::kWhiteBrush), white);
  EXPECT_EQ(gdi::GetStockObject(99), nullptr);

  EXPECT_TRUE(gdi::DeleteDc(dc));
  EXPECT_FALSE(gdi::DeleteDc(dc));
  EXPECT_FALSE(gdi::DeleteDc(screen));  // the screen's context is released, not deleted
  EXPECT_TRUE(gdi::ReleaseDc(screen));
}

TEST(GdiBitmaps, OnlyThe565And32BitFormsWithASaneSizeAreMade) {
  // The first five fail on their size alone: zero, negative width, or too large in either row
  // order. The last three have a good size and are each spoiled below in their format.
  std::vector<gdi::BitmapInfo> bad = {Rgb565(0, 4), Rgb565(4, 0), Rgb565(-4, 4), Rgb565(1 << 20, 4),
                                      Rgb565(4, -(1 << 20)), Rgb565(4, 4), Rgb565(4, 4), Rgb565(4, 4)};
  bad[5].redMask = 0x7C00;  // 5-5-5
  bad[6].bitCount = 32;     // with bit fields
  bad[7].bitCount = 24;
  bad[7].compression = gdi::kRgb;
  for (const auto& info : bad) {
    // Starts non-null, so the check below proves that a failed call clears the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(gdi::CreateDibSection(nullptr, info, &bits), nullptr) << info.width << " x " << info.height;
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(gdi::LastError(), gdi::kInvalidParameter);
  }
  // Bottom-up rows: row 0 of the picture is the last in memory.
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  void* bits = nullptr;
  gdi::Object bitmap = gdi::CreateDibSection(dc, Rgb565(2, 2), &bits);
  ASSERT_NE(bitmap, nullptr);
  gdi::Object previous = gdi::SelectObject(dc, bitmap);
  gdi::FillRect(dc, {0, 0, 2, 1}, gdi::GetStockObject(gdi::kWhiteBrush));
  EXPECT_EQ(static_cast<uint16_t*>(bits)[0], 0);
  // Rows of two pixels are 4 bytes and need no padding, so index 2 starts the second row in
  // memory, which is the picture's top row, the one filled white.
  EXPECT_EQ(static_cast<uint16_t*>(bits)[2], 0xFFFF);
  // The bitmap has to be deselected first, or DeleteObject would refuse it.
  gdi::SelectObject(dc, previous);
  gdi::DeleteObject(bitmap);
  gdi::DeleteDc(dc);
}

TEST(GdiBitmaps, A32BitBitmapIsDescribedButNeverSelected) {
  gdi::BitmapInfo info;
  info.width = 3;
  info.height = -2;
  info.bitCount = 32;
  info.compression = gdi::kRgb;
  void* bits = nullptr;
  gdi::Object bitmap = gdi::CreateDibSection(nullptr, info, &bits);
  ASSERT_NE(bitmap, nullptr);
  gdi::Bitmap description;
  ASSERT_TRUE(gdi::GetBitmap(bitmap, &description));
  EXPECT_EQ(description.width, 3);
  // The height comes back positive; the row order is reported apart, in topDown. A row is 3 * 4 =
  // 12 bytes.
  EXPECT_EQ(description.height, 2);
  EXPECT_EQ(description.widthBytes, 12);
  EXPECT_EQ(description.bitsPixel, 32);
  EXPECT_TRUE(description.topDown);
  EXPECT_EQ(description.bits, bits);

  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  // The handle is live but its format can't be drawn on, hence an invalid parameter and not an
  // invalid handle.
  EXPECT_EQ(gdi::SelectObject(dc, bitmap), nullptr);
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidParameter);
  // The pointer to the bits is optional.
  gdi::Object bottomUp = gdi::CreateDibSection(dc, Rgb565(3, 2), nullptr);
  ASSERT_TRUE(gdi::GetBitmap(bottomUp, &description));
  EXPECT_EQ(description.widthBytes, 8);
  EXPECT_EQ(description.bitsPixel, 16);
  EXPECT_FALSE(description.topDown);
  EXPECT_FALSE(gdi::GetBitmap(gdi::GetStockObject(gdi::kWhiteBrush), &description)) << "a brush";
  EXPECT_TRUE(gdi::DeleteObject(bitmap));
  EXPECT_FALSE(gdi::GetBitmap(bitmap, &description)) << "a deleted bitmap";
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidHandle);
  gdi::DeleteObject(bottomUp);
  gdi::DeleteDc(dc);
}

TEST(GdiContexts, ColoursAndModesGiveThePreviousAndStaleContextsAreRefused) {
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  // Each setter returns the value it replaces, so these lines also pin a new context's defaults:
  // black text on white, opaque.
  EXPECT_EQ(gdi::SetTextColour(dc, gdi::Rgb(1, 2, 3)), gdi::Rgb(0, 0, 0));
  EXPECT_EQ(gdi::SetTextColour(dc, 0), gdi::Rgb(1, 2, 3));
  EXPECT_EQ(gdi::SetBackgroundColour(dc, 0), gdi::Rgb(255, 255, 255));
  EXPECT_EQ(gdi::SetBackgroundMode(dc, gdi::kTransparent), gdi::kOpaque);
  // The refused mode returns 0 and changes nothing: the next valid call still reports transparent
  // as the previous mode.
  EXPECT_EQ(gdi::SetBackgroundMode(dc, 7), 0);
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidParameter);
  EXPECT_EQ(gdi::SetBackgroundMode(dc, gdi::kOpaque), gdi::kTransparent);
  gdi::DeleteDc(dc);

  gdi::Rect rect{0, 0, 10, 10};
  gdi::TextMetrics metrics;
  // Failure needs a colour value of its own, as 0 is black and a valid previous colour.
  EXPECT_EQ(gdi::SetTextColour(dc, 0), gdi::kInvalidColour);
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidHandle);
  EXPECT_FALSE(gdi::GetTextMetrics(dc, &metrics));
  EXPECT_FALSE(gdi::ExtTextOut(dc, 0, 0, 0, nullptr, u"a", nullptr));
  EXPECT_EQ(gdi::DrawText(dc, u"a", &rect, 0), 0);
  // A null context is accepted here, as at the top of this test, but a stale one is an error.
  EXPECT_EQ(gdi::CreateCompatibleDc(dc), nullptr);
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidHandle);
}

}  // namespace
