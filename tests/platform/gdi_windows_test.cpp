// Tests of windows' contexts and the block copies: a window's surface and the paint cycle with
// erasing, a window's context read with its shown children over it, the class background the
// default procedure paints and erases with, compatible bitmaps, and
// BitBlt, StretchDibBits and SetDibBitsToDevice clipped to their sources and destinations.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

namespace {

namespace gdi = platform::gdi;
namespace window = platform::window;

constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;

int g_erases = 0;
intptr_t g_eraseAnswer = 1;

intptr_t Painter(window::Handle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == window::msg::kEraseBackground) {
    ++g_erases;
    gdi::FillRect(reinterpret_cast<gdi::Dc>(wParam), {0, 0, 100, 100}, gdi::GetStockObject(gdi::kBlackBrush));
    return g_eraseAnswer;
  }
  return window::DefaultProcedure(w, message, wParam, lParam);
}

// A memory context with a compatible bitmap of that size selected.
struct Canvas {
  Canvas(int32_t width, int32_t height) {
    dc = gdi::CreateCompatibleDc(nullptr);
    bitmap = gdi::CreateCompatibleBitmap(dc, width, height);
    old = gdi::SelectObject(dc, bitmap);
  }
  ~Canvas() {
    gdi::SelectObject(dc, old);
    gdi::DeleteObject(bitmap);
    gdi::DeleteDc(dc);
  }
  // Reads a pixel through a 1 x 1 DIB section.
  uint16_t At(int32_t x, int32_t y) const {
    gdi::Dc probe = gdi::CreateCompatibleDc(nullptr);
    gdi::BitmapInfo info;
    info.width = 1;
    info.height = -1;
    void* bits = nullptr;
    gdi::Object dib = gdi::CreateDibSection(probe, info, &bits);
    gdi::Object previous = gdi::SelectObject(probe, dib);
    gdi::BitBlt(probe, 0, 0, 1, 1, dc, x, y, gdi::kSourceCopy);
    const uint16_t pixel = *static_cast<uint16_t*>(bits);
    gdi::SelectObject(probe, previous);
    gdi::DeleteObject(dib);
    gdi::DeleteDc(probe);
    return pixel;
  }
  gdi::Dc dc;
  gdi::Object bitmap, old;
};

TEST(GdiWindows, AWindowsContextDrawsIntoItsSurfaceAndPaintingErasesWhenAsked) {
  window::RegisterClass({u"PaintedClass", Painter, 0});
  window::Handle w = window::Create(u"PaintedClass", u"", window::kStyleVisible, 0, 0, 4, 3, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  std::vector<uint16_t> pixels;
  int32_t width = 0, height = 0;
  EXPECT_FALSE(gdi::ReadWindowPixels(w, &pixels, &width, &height));

  gdi::Dc dc = gdi::GetWindowDc(w);
  ASSERT_NE(dc, nullptr);
  gdi::Object red = gdi::CreateSolidBrush(gdi::Rgb(255, 0, 0));
  gdi::FillRect(dc, {1, 1, 2, 2}, red);
  EXPECT_NE(gdi::GetCurrentObject(dc, gdi::kBrushObject), nullptr);
  EXPECT_TRUE(gdi::ReleaseDc(dc));
  ASSERT_TRUE(gdi::ReadWindowPixels(w, &pixels, &width, &height));
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(pixels[1 * 4 + 1], kRed);

  g_erases = 0;
  window::Invalidate(w, false);
  gdi::PaintInfo paint;
  ASSERT_NE(gdi::BeginPaint(w, &paint), nullptr);
  EXPECT_EQ(g_erases, 0);
  gdi::EndPaint(w, paint);
  window::Invalidate(w, true);
  g_eraseAnswer = 0;
  ASSERT_NE(gdi::BeginPaint(w, &paint), nullptr);
  EXPECT_EQ(g_erases, 1);
  EXPECT_TRUE(paint.erase);  // not answered: left to the painter
  EXPECT_EQ(paint.paint.Width(), 4);
  gdi::EndPaint(w, paint);
  g_eraseAnswer = 1;
  gdi::ReadWindowPixels(w, &pixels, &width, &height);
  EXPECT_EQ(pixels[1 * 4 + 1], 0);

  // A new size is a new surface.
  window::Move(w, 0, 0, 2, 2);
  gdi::ReleaseDc(gdi::GetWindowDc(w));
  gdi::ReadWindowPixels(w, &pixels, &width, &height);
  EXPECT_EQ(width, 2);
  window::Destroy(w);
  gdi::DeleteObject(red);
  EXPECT_EQ(gdi::GetWindowDc(w), nullptr);
}

TEST(GdiWindows, BitBltCopiesOnlyWhatLiesInsideBoth) {
  Canvas source(4, 4), target(4, 4);
  gdi::FillRect(source.dc, {0, 0, 4, 4}, gdi::GetStockObject(gdi::kWhiteBrush));
  gdi::Object green = gdi::CreateSolidBrush(gdi::Rgb(0, 255, 0));
  gdi::FillRect(source.dc, {3, 3, 4, 4}, green);
  // Reaches outside the target (to 6): the green corner would land at (4, 4).
  EXPECT_TRUE(gdi::BitBlt(target.dc, 2, 2, 4, 4, source.dc, 1, 1, gdi::kSourceCopy));
  EXPECT_EQ(target.At(1, 1), 0);  // left alone
  EXPECT_EQ(target.At(3, 3), kWhite);
  // Reaches outside the source (from -1): where there is no source the target is left alone.
  EXPECT_TRUE(gdi::BitBlt(target.dc, 0, 0, 2, 2, source.dc, -1, -1, gdi::kSourceCopy));
  EXPECT_EQ(target.At(0, 0), 0);
  EXPECT_EQ(target.At(1, 0), 0);
  EXPECT_EQ(target.At(1, 1), kWhite);
  EXPECT_FALSE(gdi::BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 0x1234));
  // Overlapping copy within one bitmap reads the pixels as they were.
  EXPECT_TRUE(gdi::BitBlt(source.dc, 0, 0, 4, 4, source.dc, 1, 1, gdi::kSourceCopy));
  EXPECT_EQ(source.At(2, 2), kGreen);
  EXPECT_EQ(source.At(0, 0), kWhite);
  gdi::DeleteObject(green);
}

TEST(GdiWindows, AWindowsContextReadsItsShownChildrenOverItsSurface) {
  window::RegisterClass({u"PaintedClass", Painter, 0});
  const window::Handle parent = window::Create(u"PaintedClass", u"", 0, 10, 10, 8, 8, nullptr, nullptr);
  const window::Handle child = window::Create(u"PaintedClass", u"", window::kStyleChild | window::kStyleVisible, 2, 2,
                                              4, 4, parent, nullptr);
  const window::Handle grandchild = window::Create(u"PaintedClass", u"", window::kStyleChild | window::kStyleVisible,
                                                   3, 3, 4, 4, child, nullptr);
  const window::Handle hidden = window::Create(u"PaintedClass", u"", window::kStyleChild, 0, 0, 2, 2, parent, nullptr);
  const auto fill = [](window::Handle w, gdi::Colour colour) {
    const gdi::Dc dc = gdi::GetWindowDc(w);
    const gdi::Object brush = gdi::CreateSolidBrush(colour);
    gdi::FillRect(dc, {0, 0, 8, 8}, brush);
    gdi::DeleteObject(brush);
    gdi::ReleaseDc(dc);
  };
  fill(parent, gdi::Rgb(255, 255, 255));
  fill(child, gdi::Rgb(255, 0, 0));
  fill(grandchild, gdi::Rgb(0, 255, 0));
  fill(hidden, gdi::Rgb(0, 0, 255));

  // The parent itself is hidden: what is shown within it still counts.
  Canvas copy(8, 8);
  const gdi::Dc dc = gdi::GetWindowDc(parent);
  EXPECT_TRUE(gdi::BitBlt(copy.dc, 0, 0, 8, 8, dc, 0, 0, gdi::kSourceCopy));
  EXPECT_EQ(copy.At(0, 0), kWhite) << "the hidden child is left out";
  EXPECT_EQ(copy.At(2, 2), kRed);
  EXPECT_EQ(copy.At(5, 5), kGreen) << "the grandchild over its parent";
  EXPECT_EQ(copy.At(6, 6), kWhite) << "the grandchild is clipped to its parent";
  gdi::ReleaseDc(dc);
  std::vector<uint16_t> pixels;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(gdi::ReadWindowPixels(parent, &pixels, &width, &height));
  EXPECT_EQ(pixels[2 * 8 + 2], kWhite) << "the surface itself keeps only what the parent drew";

  // The same over an image of the screen.
  std::vector<uint16_t> screen(size_t(20) * 20, 0);
  gdi::DrawChildWindows(parent, screen.data(), 20, 20, 20, {});
  EXPECT_EQ(screen[12 * 20 + 12], kRed);
  EXPECT_EQ(screen[15 * 20 + 15], kGreen);
  EXPECT_EQ(screen[16 * 20 + 16], 0);
  EXPECT_EQ(screen[10 * 20 + 10], 0) << "the window itself is not drawn";
  window::Destroy(parent);
}

TEST(GdiWindows, TheDefaultProcedurePaintsAndErasesWithTheClassBackground) {
  window::RegisterClass({u"WhiteClass", &window::DefaultProcedure, 0, 106, gdi::Rgb(255, 255, 255)});
  window::ClassInfo info;
  ASSERT_TRUE(window::GetClassInfo(u"whiteclass", &info));
  EXPECT_EQ(info.icon, 106u);
  EXPECT_FALSE(window::GetClassInfo(u"NoSuchClass", &info));
  const window::Handle w = window::Create(u"WhiteClass", u"", window::kStyleVisible, 0, 0, 3, 2, nullptr, nullptr);
  EXPECT_TRUE(window::Update(w));
  std::vector<uint16_t> pixels;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(gdi::ReadWindowPixels(w, &pixels, &width, &height));
  EXPECT_EQ(pixels, std::vector<uint16_t>(6, kWhite));

  Canvas other(3, 2);
  EXPECT_EQ(window::Send(w, window::msg::kEraseBackground, reinterpret_cast<uintptr_t>(other.dc), 0), 1);
  EXPECT_EQ(other.At(2, 1), kWhite);
  // A class without a background leaves both alone.
  window::RegisterClass({u"PlainClass", &window::DefaultProcedure, 0});
  const window::Handle plain = window::Create(u"PlainClass", u"", window::kStyleVisible, 0, 0, 3, 2, nullptr, nullptr);
  EXPECT_EQ(window::Send(plain, window::msg::kEraseBackground, reinterpret_cast<uintptr_t>(other.dc), 0), 0);
  window::Update(plain);
  EXPECT_FALSE(gdi::ReadWindowPixels(plain, &pixels, &width, &height)) << "nothing drawn";
  window::Destroy(w);
  window::Destroy(plain);
}

TEST(GdiWindows, DibCopiesScaleAndStayInsideTheirSource) {
  // A 2 x 2 top-down DIB: red, green / blue, white.
  const uint16_t pixels[] = {kRed, kGreen, kBlue, kWhite};
  gdi::BitmapInfo info;
  info.width = 2;
  info.height = -2;
  Canvas target(6, 6);
  EXPECT_EQ(gdi::StretchDibBits(target.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, info, gdi::kDibRgbColours, gdi::kSourceCopy),
            4);
  EXPECT_EQ(target.At(0, 0), kRed);
  EXPECT_EQ(target.At(3, 0), kGreen);
  EXPECT_EQ(target.At(1, 3), kBlue);
  EXPECT_EQ(target.At(3, 3), kWhite);
  // A window partly off the snapshot: its source starts at -1, so the first column stays.
  Canvas offscreen(3, 2);
  gdi::StretchDibBits(offscreen.dc, 0, 0, 3, 2, -1, 0, 3, 2, pixels, info, gdi::kDibRgbColours, gdi::kSourceCopy);
  EXPECT_EQ(offscreen.At(0, 0), 0);
  EXPECT_EQ(offscreen.At(1, 0), kRed);
  EXPECT_EQ(offscreen.At(2, 1), kWhite);
  // A background image never gives more than it holds.
  Canvas big(5, 5);
  EXPECT_EQ(gdi::SetDibBitsToDevice(big.dc, 0, 0, 5, 5, 0, 0, pixels, info, gdi::kDibRgbColours), 2);
  EXPECT_EQ(big.At(1, 1), kWhite);
  EXPECT_EQ(big.At(2, 2), 0);
  // Bottom-up rows are turned the right way.
  info.height = 2;
  gdi::SetDibBitsToDevice(big.dc, 0, 0, 2, 2, 0, 0, pixels, info, gdi::kDibRgbColours);
  EXPECT_EQ(big.At(0, 0), kBlue);
  info.bitCount = 24;
  EXPECT_EQ(gdi::SetDibBitsToDevice(big.dc, 0, 0, 2, 2, 0, 0, pixels, info, gdi::kDibRgbColours), 0);
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidParameter);
}

}  // namespace
