// Tests of the EGL adapter and the headless GL context: what is drawn can be read back, the frame
// kept at a swap, the 5-6-5 screen framebuffer, copy buffers into a 16-bit bitmap, the config
// chooser and the entry-point lookups. None needs an X server.
#include "platform/egl.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/gdi.h"
#include "platform/process.h"
#include "support/HeadlessGL.h"

namespace {

using Pixel = t7test::HeadlessGL::Pixel;

// Draws known colours, mostly as scissored clears, in headless GLES 1.1 contexts and compares them
// with what the adapter hands back: the frame kept for a window, the composed screen or a 16-bit
// bitmap. GL calls act on whichever context is current, and making another HeadlessGL changes
// that, so the order of making, drawing and swapping matters. A frame has to be asked for after
// its swap and before the next BeginFrame. The colours exist in two forms, as 8-bit RGBA for
// frames and pixel reads and as 5-6-5 words for the screen and bitmaps.
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
// Red takes the top five bits and blue the lowest five, so full red is 31 << 11 = 0xF800 and full
// blue is 31 = 0x001F; the six bits of green lie between them.
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kBlue565 = 0x001F;

// The scissor test limits glClear as well, so it is switched off first; a rectangle left enabled
// would keep the old colour everywhere outside it.
void Clear(float r, float g, float b) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Fills a rectangle given in window coordinates (top-left origin) through the scissor.
void FillRect(const t7test::HeadlessGL& gl, int32_t x, int32_t y, int32_t w, int32_t h, float r, float g, float b) {
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so the rectangle's lower edge gives the scissor's origin. In a
  // window 12 high, y = 0 and h = 3 give 12 - 3 = 9, and GL rows 9 to 11 are the top three.
  glScissor(x, gl.Height() - (y + h), w, h);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Draws with DISPLAY unset, so a shown window is drawn headless too.
class WithoutX11 {
 public:
  WithoutX11() {
    // The value is copied because unsetenv may invalidate the pointer getenv returned.
    if (const char* display = std::getenv("DISPLAY")) m_saved = display;
    unsetenv("DISPLAY");
  }
  ~WithoutX11() {
    if (m_saved) setenv("DISPLAY", m_saved->c_str(), 1);
  }

 private:
  // Empty when DISPLAY was not set at all, which is not the same as set to an empty string: the
  // destructor then leaves it unset.
  std::optional<std::string> m_saved;
};

TEST(HeadlessGL, IsAnEs11ContextWithA565ColourBufferOfTheGivenSize) {
  t7test::HeadlessGL gl(64, 32);
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Searching backwards from position 0 can match only at the start, so this tests a prefix; what
  // a driver writes after the version number is left open.
  EXPECT_EQ(version.rfind("OpenGL ES-CM 1.1", 0), 0u) << version;
  GLint bits[4] = {};
  glGetIntegerv(GL_RED_BITS, &bits[0]);
  glGetIntegerv(GL_GREEN_BITS, &bits[1]);
  glGetIntegerv(GL_BLUE_BITS, &bits[2]);
  glGetIntegerv(GL_DEPTH_BITS, &bits[3]);
  EXPECT_EQ(bits[0], 5);
  EXPECT_EQ(bits[1], 6);
  EXPECT_EQ(bits[2], 5);
  // Depth is a minimum, while the colour sizes must match exactly, since the rounding allowed in
  // these tests is that of 5-6-5.
  EXPECT_GE(bits[3], 16);
  GLint viewport[4] = {};
  // GL starts a context's viewport at the size of the surface it is first made current on, so the
  // viewport shows the size of the colour buffer.
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 32);
}

TEST(HeadlessGL, ClearedColourReadsBackWithin565Rounding) {
  t7test::HeadlessGL gl(16, 8);
  // Zero and full intensity survive 5-6-5 exactly, but values between do not. Half of 31 steps is
  // 15.5, stored as 15 or 16 and read back as about 123 or 132, never the 128 listed, hence the
  // tolerance.
  const struct {
    float r, g, b;
    Pixel expected;
  } cases[] = {
      {1, 0, 0, kRed},
      {0, 1, 0, {0, 255, 0, 255}},
      {0, 0, 1, kBlue},
      {1, 1, 1, {255, 255, 255, 255}},
      {0, 0, 0, kBlack},
      {0.5f, 0.25f, 0.75f, {128, 64, 191, 255}},
  };
  for (const auto& c : cases) {
    Clear(c.r, c.g, c.b);
    // The first pixel out of tolerance ends the test, so a wrong clear gives one message and not
    // one for each of the 128 pixels.
    for (const Pixel& p : gl.ReadPixels(0, 0, gl.Width(), gl.Height()))
      ASSERT_PRED3(t7test::HeadlessGL::Near, p, c.expected, t7test::HeadlessGL::kTolerance565);
  }
}

TEST(HeadlessGL, FixedFunctionQuadLandsWhereItIsDrawn) {
  t7test::HeadlessGL gl(40, 20);
  Clear(0, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, 40, 20, 0, -1, 1);  // window coordinates, y down
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The strip runs top left, bottom left, top right, bottom right. A pixel is covered when its
  // centre is inside, so column 29 (centre 29.5) is drawn and column 30 is not; the quad fills x
  // 10 to 29 and y 5 to 14.
  const GLfloat quad[] = {10, 5, 10, 15, 30, 5, 30, 15};
  glEnableClientState(GL_VERTEX_ARRAY);
  // GL keeps only the pointer and reads the vertices in glDrawArrays, so the array has to live
  // until then.
  glVertexPointer(2, GL_FLOAT, 0, quad);
  glColor4f(1, 0, 0, 1);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);

  // The first two hits are opposite corners, and the four misses below lie one pixel past the
  // left, top, right and bottom edges, so a shift by a single pixel in any direction fails.
  EXPECT_EQ(gl.PixelAt(10, 5), kRed);
  EXPECT_EQ(gl.PixelAt(29, 14), kRed);
  EXPECT_EQ(gl.PixelAt(20, 10), kRed);
  EXPECT_EQ(gl.PixelAt(9, 5), kBlack);
  EXPECT_EQ(gl.PixelAt(10, 4), kBlack);
  EXPECT_EQ(gl.PixelAt(30, 14), kBlack);
  EXPECT_EQ(gl.PixelAt(29, 15), kBlack);
}

TEST(EglAdapter, SwapKeepsTheFrameJustDrawnTopRowFirst) {
  t7test::HeadlessGL gl(24, 12);
  platform::egl::Frame frame;
  // Before the first swap there is no last frame, and the read says so by failing.
  EXPECT_FALSE(platform::egl::ReadLastFrame(gl.Window(), &frame));

  Clear(0, 0, 1);
  FillRect(gl, 0, 0, 24, 3, 1, 0, 0);  // the top three rows red
  ASSERT_TRUE(platform::egl::SwapBuffers(gl.Display(), gl.Surface()));
  // This read has to come before BeginFrame, which gives up a frame nobody read. The second read
  // below must then return the copy kept here, although the colour buffer has already turned
  // green.
  ASSERT_TRUE(platform::egl::ReadLastFrame(gl.Window(), &frame));
  platform::egl::BeginFrame(gl.Display(), gl.Surface());
  Clear(0, 1, 0);  // the next frame, not swapped yet
  ASSERT_TRUE(platform::egl::ReadLastFrame(gl.Window(), &frame));

  ASSERT_EQ(frame.width, 24);
  ASSERT_EQ(frame.height, 12);
  ASSERT_EQ(frame.rgba.size(), 24u * 12u * 4u);
  // Rows are packed without padding, 24 pixels of 4 bytes: pixel (23, 2) starts at byte (2 * 24 +
  // 23) * 4 = 284.
  auto at = [&](int x, int y) {
    const uint8_t* p = &frame.rgba[(size_t(y) * 24 + size_t(x)) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
  };
  // Rows 0 to 2 are red and blue starts at row 3. In GL's own bottom-up order, (0, 0) would be
  // blue.
  EXPECT_EQ(at(0, 0), kRed);
  EXPECT_EQ(at(23, 2), kRed);
  EXPECT_EQ(at(0, 3), kBlue);
  EXPECT_EQ(at(23, 11), kBlue);
}

// Swaps read nothing back: a frame is read when asked for, once, and one nobody asked for before
// the next frame began is given up.
TEST(EglAdapter, FramesAreReadBackOnlyWhenAskedFor) {
  t7test::HeadlessGL gl(8, 4);
  // Uses EXPECT because ASSERT needs a function that returns void. After a failed read the test
  // goes on, so an empty frame yields a zero pixel and is not indexed.
  const auto frameColour = [&] {
    platform::egl::Frame frame;
    EXPECT_TRUE(platform::egl::ReadLastFrame(gl.Window(), &frame));
    return frame.rgba.empty() ? Pixel{} : Pixel{frame.rgba[0], frame.rgba[1], frame.rgba[2], frame.rgba[3]};
  };
  // The count is not tied to one window, so reads made by earlier tests may be in it; only the
  // difference from here on is compared.
  const uint64_t before = platform::egl::ReadBackCount();
  for (int i = 0; i < 5; ++i) {
    platform::egl::BeginFrame(gl.Display(), gl.Surface());
    Clear(1, 0, 0);
    ASSERT_TRUE(platform::egl::SwapBuffers(gl.Display(), gl.Surface()));
  }
  platform::egl::RawFramebuffer screen;
  platform::egl::ScreenFramebuffer(&screen);  // a hidden window is not on the screen
  EXPECT_EQ(platform::egl::ReadBackCount(), before);

  EXPECT_EQ(frameColour(), kRed);
  // The second read is answered from the copy the first one kept, so two reads add one to the
  // count.
  EXPECT_EQ(frameColour(), kRed);
  EXPECT_EQ(platform::egl::ReadBackCount(), before + 1);

  platform::egl::BeginFrame(gl.Display(), gl.Surface());
  Clear(0, 0, 1);
  ASSERT_TRUE(platform::egl::SwapBuffers(gl.Display(), gl.Surface()));
  platform::egl::BeginFrame(gl.Display(), gl.Surface());  // the blue frame goes unread
  Clear(0, 1, 0);
  // Blue was given up when the next frame began, so the last frame that was actually read, the red
  // one, comes back and the count stands still.
  EXPECT_EQ(frameColour(), kRed);
  EXPECT_EQ(platform::egl::ReadBackCount(), before + 1);
}

TEST(EglAdapter, SwapReadsTheWindowEvenWithAnOffscreenFramebufferBound) {
  t7test::HeadlessGL gl(8, 8);
  // These functions belong to an extension that a GL library need not export, so they are looked
  // up at run time and the test stops if one is not found.
  auto gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(platform::egl::GetProcAddress("glGenFramebuffersOES"));
  auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(platform::egl::GetProcAddress("glBindFramebufferOES"));
  auto genRb = reinterpret_cast<PFNGLGENRENDERBUFFERSOESPROC>(platform::egl::GetProcAddress("glGenRenderbuffersOES"));
  auto bindRb = reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(platform::egl::GetProcAddress("glBindRenderbufferOES"));
  auto storage =
      reinterpret_cast<PFNGLRENDERBUFFERSTORAGEOESPROC>(platform::egl::GetProcAddress("glRenderbufferStorageOES"));
  auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>(
      platform::egl::GetProcAddress("glFramebufferRenderbufferOES"));
  ASSERT_TRUE(gen && bind && genRb && bindRb && storage && attach);

  // Blue goes to the window's surface while no framebuffer object is bound, and red later goes to
  // the renderbuffer. A swap that read whatever is bound would therefore return red.
  Clear(0, 0, 1);
  GLuint framebuffer = 0, renderbuffer = 0;
  gen(1, &framebuffer);
  genRb(1, &renderbuffer);
  ASSERT_NE(framebuffer, 0u);
  bind(GL_FRAMEBUFFER_OES, framebuffer);
  bindRb(GL_RENDERBUFFER_OES, renderbuffer);
  // Storage is given to the renderbuffer bound at this moment, and the attachment below goes to
  // the bound framebuffer, so both binds have to come first.
  storage(GL_RENDERBUFFER_OES, GL_RGB565_OES, 8, 8);
  attach(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
  Clear(1, 0, 0);
  // GL's default alignment is 4, so finding 1 after the read-back shows that the caller's own
  // setting was kept and not merely the default.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  ASSERT_TRUE(platform::egl::SwapBuffers(gl.Display(), gl.Surface()));
  platform::egl::Frame frame;
  ASSERT_TRUE(platform::egl::ReadLastFrame(gl.Window(), &frame));
  EXPECT_EQ((Pixel{frame.rgba[0], frame.rgba[1], frame.rgba[2], frame.rgba[3]}), kBlue);
  // The caller goes on drawing after a swap, so its framebuffer binding and pack alignment have to
  // be as it left them.
  GLint bound = 0, alignment = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  EXPECT_EQ(GLuint(bound), framebuffer);
  EXPECT_EQ(alignment, 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(EglAdapter, ShownWindowsLandOnThe565ScreenFramebufferAtTheirPosition) {
  // Declared first and so destroyed last: DISPLAY stays unset until the contexts and windows below
  // are gone.
  WithoutX11 headless;
  platform::process::SetScreenSize(64, 48);
  platform::window::ClassInfo info;
  info.name = u"EglTestScreenWindow";
  info.procedure = platform::window::DefaultProcedure;
  platform::window::RegisterClass(info);
  platform::window::Handle shown = platform::window::Create(
      info.name, u"", platform::window::kStyleVisible, 8, 4, 16, 8, nullptr, nullptr);
  platform::window::Handle hidden =
      platform::window::Create(info.name, u"", 0, 0, 0, 64, 48, nullptr, nullptr);
  ASSERT_TRUE(shown && hidden);
  {
    t7test::HeadlessGL onScreen(shown);
    Clear(0, 0, 1);
    FillRect(onScreen, 0, 0, 16, 1, 1, 0, 0);  // its top row red
    ASSERT_TRUE(platform::egl::SwapBuffers(onScreen.Display(), onScreen.Surface()));
    // This window covers the whole 64 by 48 screen and is white, so composing it by mistake would
    // spoil every pixel checked below.
    t7test::HeadlessGL offScreen(hidden);  // swapped, but not on the screen
    Clear(1, 1, 1);
    ASSERT_TRUE(platform::egl::SwapBuffers(offScreen.Display(), offScreen.Surface()));
    // The shown window's frame is read with its own context, though another is current now.
    platform::egl::RawFramebuffer screen;
    platform::egl::ScreenFramebuffer(&screen);
    EXPECT_EQ(screen.format, platform::egl::kFramebufferRgb565);
    EXPECT_EQ(screen.bitsPerPixel, 16);
    EXPECT_EQ(screen.xStride, 2);
    // Strides are in bytes: 64 pixels of 2 bytes make 128, and 48 make 96 after the change of
    // size.
    EXPECT_EQ(screen.yStride, 128);
    EXPECT_EQ(screen.width, 64);
    EXPECT_EQ(screen.height, 48);
    ASSERT_NE(screen.frame, nullptr);
    // Captures screen by reference, so after the second ScreenFramebuffer call the same lambda
    // reads through the new pointer and stride.
    auto at = [&](int x, int y) {
      return *reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(screen.frame) + y * screen.yStride +
                                                x * screen.xStride);
    };
    // At position (8, 4) and 16 by 8 in size, the window covers x 8 to 23 and y 4 to 11. After its
    // own pixels come four that lie one step outside its left, right, top and bottom edges and
    // stay black.
    EXPECT_EQ(at(8, 4), kRed565);
    EXPECT_EQ(at(23, 4), kRed565);
    EXPECT_EQ(at(8, 5), kBlue565);
    EXPECT_EQ(at(23, 11), kBlue565);
    EXPECT_EQ(at(7, 4), 0);
    EXPECT_EQ(at(24, 11), 0);
    EXPECT_EQ(at(8, 3), 0);
    EXPECT_EQ(at(8, 12), 0);

    // A new screen size starts black.
    platform::process::SetScreenSize(48, 64);
    platform::egl::ScreenFramebuffer(&screen);
    EXPECT_EQ(screen.width, 48);
    EXPECT_EQ(screen.yStride, 96);
    EXPECT_EQ(at(8, 4), 0);
  }
  platform::window::Destroy(shown);
  platform::window::Destroy(hidden);
}

TEST(EglAdapter, ShownChildWindowsAreComposedOverTheFrameAsTheyDrewThemselves) {
  WithoutX11 headless;
  platform::process::SetScreenSize(64, 48);
  platform::window::RegisterClass({u"EglTestComposed", platform::window::DefaultProcedure, 0});
  platform::window::Handle host =
      platform::window::Create(u"EglTestComposed", u"", platform::window::kStyleVisible, 0, 0, 32, 16, nullptr, nullptr);
  platform::window::Handle child = platform::window::Create(
      u"EglTestComposed", u"", platform::window::kStyleChild | platform::window::kStyleVisible, -2, 2, 6, 4, host, nullptr);
  platform::window::Handle hidden =
      platform::window::Create(u"EglTestComposed", u"", platform::window::kStyleChild, 10, 2, 4, 4, host, nullptr);
  for (platform::window::Handle w : {child, hidden}) {
    platform::gdi::Dc dc = platform::gdi::GetWindowDc(w);
    // One rectangle serves both children: it fills the shown one, which is 6 by 4, and more than
    // covers the hidden one, which is 4 by 4.
    platform::gdi::FillRect(dc, {0, 0, 6, 4}, platform::gdi::GetStockObject(platform::gdi::kWhiteBrush));
    platform::gdi::ReleaseDc(dc);
  }
  t7test::HeadlessGL gl(host);
  Clear(0, 0, 1);
  ASSERT_TRUE(platform::egl::SwapBuffers(gl.Display(), gl.Surface()));
  platform::egl::RawFramebuffer screen;
  platform::egl::ScreenFramebuffer(&screen);
  auto at = [&](int x, int y) { return static_cast<const uint16_t*>(screen.frame)[y * screen.width + x]; };
  // The child starts at x = -2 and is 6 wide, so it shows in columns 0 to 3 of the host and rows 2
  // to 5. Its last pixel is (3, 5), and (4, 5) is the host's blue again.
  EXPECT_EQ(at(0, 2), 0xFFFF);  // the part on the screen
  EXPECT_EQ(at(3, 5), 0xFFFF);
  EXPECT_EQ(at(4, 5), kBlue565);
  EXPECT_EQ(at(11, 3), kBlue565) << "a hidden window is not shown";
  platform::window::Destroy(host);
}

TEST(EglAdapter, CopyBuffersTakesTheFrameAsDrawnInto16BitRows) {
  t7test::HeadlessGL gl(6, 4);
  Clear(0, 0, 1);
  FillRect(gl, 0, 0, 6, 1, 1, 0, 0);  // top row red
  FillRect(gl, 5, 3, 1, 1, 1, 1, 1);  // bottom-right pixel white
  // A value that none of the drawn colours gives, so any pixel written outside the copied area
  // shows up.
  constexpr uint16_t kUntouched = 0xABCD;
  // Strides are in bytes. The bitmaps are the surface's own size; a larger one with a spare pixel
  // per row (20 / 2 = 10 for a width of 9); a smaller one, which takes the top-left 3 by 2; and
  // one with two spare pixels per row.
  const struct {
    int32_t width, height, stride;
  } cases[] = {{6, 4, 12}, {9, 7, 20}, {3, 2, 6}, {6, 4, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " stride " << c.stride);
    std::vector<uint16_t> bits(size_t(c.stride / 2) * size_t(c.height), kUntouched);
    ASSERT_TRUE(platform::egl::CopyBuffers(gl.Display(), gl.Surface(), {bits.data(), c.width, c.height, c.stride}));
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.stride / 2; ++x) {
        uint16_t expected = kUntouched;
        // Only pixels inside both the surface and the bitmap are copied. Columns past the width,
        // row padding included, and rows past the fourth must keep the filler.
        if (x < 6 && y < 4 && x < c.width) expected = y == 0 ? kRed565 : (x == 5 && y == 3 ? 0xFFFF : kBlue565);
        ASSERT_EQ(bits[size_t(y) * size_t(c.stride / 2) + size_t(x)], expected) << x << "," << y;
      }
  }
}

TEST(EglAdapter, CopyBuffersRefusesBadBitmapsAndSurfacesNotCurrent) {
  t7test::HeadlessGL gl(4, 4);
  uint16_t bits[16] = {};
  // In turn: no memory, a width of zero, a negative height, and a stride of 6 bytes where four
  // 16-bit pixels need 8. The other fields of each row are valid, so that one value alone causes
  // the refusal.
  const struct {
    platform::egl::Bitmap565 bitmap;
    EGLint error;
  } cases[] = {
      {{nullptr, 4, 4, 8}, EGL_BAD_NATIVE_PIXMAP},
      {{bits, 0, 4, 8}, EGL_BAD_NATIVE_PIXMAP},
      {{bits, 4, -1, 8}, EGL_BAD_NATIVE_PIXMAP},
      {{bits, 4, 4, 6}, EGL_BAD_NATIVE_PIXMAP},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(platform::egl::CopyBuffers(gl.Display(), gl.Surface(), c.bitmap));
    EXPECT_EQ(platform::egl::GetError(), c.error);
    EXPECT_EQ(platform::egl::GetError(), EGL_SUCCESS);  // reported once
  }
  t7test::HeadlessGL other(4, 4);  // now current instead
  // The display and the bitmap are good here; the surface alone is refused, because it is no
  // longer the current one.
  EXPECT_FALSE(platform::egl::CopyBuffers(gl.Display(), gl.Surface(), {bits, 4, 4, 8}));
  EXPECT_EQ(platform::egl::GetError(), EGL_BAD_SURFACE);
}

TEST(EglAdapter, ChooseConfigPutsTheNearestColourSizesFirst) {
  platform::egl::Display display = platform::egl::GetDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
  const struct {
    EGLint r, g, b;
  } cases[] = {{5, 6, 5}, {8, 8, 8}, {1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "-" << c.g << "-" << c.b);
    const EGLint attributes[] = {EGL_RED_SIZE,     c.r,           EGL_GREEN_SIZE, c.g, EGL_BLUE_SIZE, c.b,
                                 EGL_DEPTH_SIZE,   16,            EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE};
    EGLint total = 0;
    // A null array asks only for the number of matches; the call below then fills no more than the
    // two entries it is given.
    ASSERT_TRUE(platform::egl::ChooseConfig(display, attributes, nullptr, 0, &total));
    ASSERT_GT(total, 1);
    EGLConfig configs[2] = {};
    EGLint count = 0;
    ASSERT_TRUE(platform::egl::ChooseConfig(display, attributes, configs, 2, &count));
    ASSERT_EQ(count, 2);
    EGLint r = 0, g = 0, b = 0, depth = 0, surfaceType = 0;
    eglGetConfigAttrib(display, configs[0], EGL_RED_SIZE, &r);
    eglGetConfigAttrib(display, configs[0], EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(display, configs[0], EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(display, configs[0], EGL_DEPTH_SIZE, &depth);
    eglGetConfigAttrib(display, configs[0], EGL_SURFACE_TYPE, &surfaceType);
    // Requested sizes are minimums, so 1-1-1 yields 5-6-5 while 8-8-8 yields itself. EGL's own
    // order puts deeper colours first, which would not give a 5-6-5 request its nearest config.
    const EGLint expected[3] = {std::max(c.r, 5), std::max(c.g, 6), std::max(c.b, 5)};  // the shallowest there is
    EXPECT_EQ(r, expected[0]);
    EXPECT_EQ(g, expected[1]);
    EXPECT_EQ(b, expected[2]);
    EXPECT_GE(depth, 16);
    EXPECT_TRUE(surfaceType & EGL_PBUFFER_BIT);
  }
  // With a null count there is nowhere to store the result.
  EXPECT_FALSE(platform::egl::ChooseConfig(display, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(platform::egl::GetError(), EGL_BAD_PARAMETER);
  EXPECT_TRUE(platform::egl::Terminate(display));
}

TEST(EglAdapter, WindowSurfaceNeedsALiveWindowWithAnArea) {
  platform::egl::Display display = platform::egl::GetDisplay(nullptr);
  ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  ASSERT_TRUE(platform::egl::ChooseConfig(display, attributes, &config, 1, &count));
  platform::window::ClassInfo info;
  info.name = u"EglTestEmptyWindow";
  info.procedure = platform::window::DefaultProcedure;
  platform::window::RegisterClass(info);
  // A width of 0 makes a window that is alive but has no area, which is a different case from the
  // null window although both give the same error.
  platform::window::Handle empty = platform::window::Create(info.name, u"", 0, 0, 0, 0, 10, nullptr, nullptr);
  ASSERT_NE(empty, nullptr);

  EXPECT_EQ(platform::egl::CreateWindowSurface(display, config, nullptr, nullptr), nullptr);
  EXPECT_EQ(platform::egl::GetError(), EGL_BAD_NATIVE_WINDOW);
  EXPECT_EQ(platform::egl::CreateWindowSurface(display, config, empty, nullptr), nullptr);
  EXPECT_EQ(platform::egl::GetError(), EGL_BAD_NATIVE_WINDOW);
  // The address of a local stands for a display EGL never gave out. The window passed with it is
  // still the empty one, so EGL_BAD_DISPLAY also shows that the display is checked before the
  // window.
  int notADisplay = 0;
  EXPECT_EQ(platform::egl::CreateWindowSurface(&notADisplay, config, empty, nullptr), nullptr);
  EXPECT_EQ(platform::egl::GetError(), EGL_BAD_DISPLAY);

  platform::window::Destroy(empty);
  EXPECT_TRUE(platform::egl::Terminate(display));
}

TEST(EglAdapter, DisplayOutlivesAnyOneOfItsUsers) {
  t7test::HeadlessGL first(8, 8);
  auto second = std::make_unique<t7test::HeadlessGL>(8, 8);
  ASSERT_EQ(first.Display(), second->Display());
  second.reset();  // ends one use of the display; the other goes on drawing
  // The second context was the current one when it ended, so the first has to be made current
  // again before anything is drawn.
  first.MakeCurrent();
  Clear(1, 0, 0);
  EXPECT_EQ(first.PixelAt(3, 3), kRed);
  EXPECT_TRUE(platform::egl::SwapBuffers(first.Display(), first.Surface()));
}

TEST(EglAdapter, EntryPointsAreFoundByName) {
  t7test::HeadlessGL gl(4, 4);
  using SwapInterval = EGLBoolean (*)(EGLDisplay, EGLint);
  // LibraryEntry finds core functions of both EGL and GL; an unknown name and a null one give
  // null.
  auto swapInterval = reinterpret_cast<SwapInterval>(platform::egl::LibraryEntry("eglSwapInterval"));
  ASSERT_NE(swapInterval, nullptr);
  EXPECT_TRUE(swapInterval(gl.Display(), 0));
  EXPECT_NE(platform::egl::LibraryEntry("glClear"), nullptr);
  EXPECT_EQ(platform::egl::LibraryEntry("eglNoSuchEntry"), nullptr);
  EXPECT_EQ(platform::egl::LibraryEntry(nullptr), nullptr);

  auto gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(platform::egl::GetProcAddress("glGenFramebuffersOES"));
  ASSERT_NE(gen, nullptr);
  GLuint name = 0;
  // Calling through the pointer shows that it leads to a working function: a generated name is
  // never 0.
  gen(1, &name);
  EXPECT_NE(name, 0u);
}

}  // namespace
