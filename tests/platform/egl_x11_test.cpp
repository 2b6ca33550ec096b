// Tests of window surfaces on X, under a private Xvfb of depth 24: the configs given for windows
// are those whose pixels the server shows as drawn, and the X window is made on exactly the
// config's visual.

// GoogleTest comes before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/egl.h"
#include "platform/window.h"
#include "support/XWindowByName.h"
#include "support/XvfbServer.h"

namespace {

namespace egl = platform::egl;

class EglOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const t7test::XvfbServer& server = t7test::XvfbServer::ForThisProcess();
    if (!server.Running()) GTEST_SKIP() << server.Failure();
    m_x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(m_x, nullptr) << "Xvfb at " << server.Display() << " does not answer";
    platform::window::RegisterClass({kClass, platform::window::DefaultProcedure, 0});
    m_window = platform::window::Create(kClass, u"egl x11 test", platform::window::kStyleVisible, 0, 0, 32, 24,
                                       nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    m_display = egl::GetDisplay(m_window);
    ASSERT_NE(m_display, nullptr);
    ASSERT_TRUE(eglInitialize(m_display, nullptr, nullptr));
  }
  void TearDown() override {
    if (m_display) egl::Terminate(m_display);
    if (m_window) platform::window::Destroy(m_window);
    if (m_x) XCloseDisplay(m_x);
  }

  EGLint Attribute(egl::Config config, EGLint name) const {
    EGLint value = -1;
    eglGetConfigAttrib(m_display, config, name, &value);
    return value;
  }
  // The server's visual a config names; false when the server has none of that id.
  bool VisualOf(egl::Config config, XVisualInfo* visual) const {
    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(Attribute(config, EGL_NATIVE_VISUAL_ID));
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(m_x, VisualIDMask, &wanted, &found);
    if (info && found > 0) *visual = info[0];
    if (info) XFree(info);
    return found > 0;
  }
  static int Bits(unsigned long mask) {
    int bits = 0;
    for (; mask; mask >>= 1) bits += int(mask & 1);
    return bits;
  }

  static constexpr char16_t kClass[] = u"t7test.EglOnX";
  Display* m_x = nullptr;
  platform::window::Handle m_window = nullptr;
  egl::Display m_display = nullptr;
};

TEST_F(EglOnX, AFiveSixFiveRequestGetsTheNearestConfigTheWindowShowsAsDrawn) {
  const int32_t attributes[] = {EGL_RED_SIZE,  5, EGL_GREEN_SIZE,   6,  EGL_BLUE_SIZE,    5,
                                EGL_DEPTH_SIZE, 16, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE};
  std::vector<egl::Config> configs(256);
  int32_t count = 0;
  ASSERT_TRUE(egl::ChooseConfig(m_display, attributes, configs.data(), int32_t(configs.size()), &count));
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    XVisualInfo visual{};
    ASSERT_TRUE(VisualOf(configs[size_t(i)], &visual));
    EXPECT_EQ(visual.c_class, TrueColor);
    EXPECT_EQ(Bits(visual.red_mask), Attribute(configs[size_t(i)], EGL_RED_SIZE));
    EXPECT_EQ(Bits(visual.green_mask), Attribute(configs[size_t(i)], EGL_GREEN_SIZE));
    EXPECT_EQ(Bits(visual.blue_mask), Attribute(configs[size_t(i)], EGL_BLUE_SIZE));
  }
  // The screen has no 16-bit visual: the nearest is 8-8-8, in pixels of 32 bits like the window's.
  const egl::Config first = configs[0];
  EXPECT_EQ(Attribute(first, EGL_RED_SIZE), 8);
  EXPECT_EQ(Attribute(first, EGL_GREEN_SIZE), 8);
  EXPECT_EQ(Attribute(first, EGL_BLUE_SIZE), 8);
  EXPECT_EQ(Attribute(first, EGL_BUFFER_SIZE), 32);

  const egl::Surface surface = egl::CreateWindowSurface(m_display, first, m_window, nullptr);
  ASSERT_NE(surface, nullptr) << std::hex << egl::GetError();
  const ::Window made = t7test::XWindowByName(m_x, DefaultRootWindow(m_x), "egl x11 test");
  ASSERT_NE(made, 0u);
  XWindowAttributes window{};
  ASSERT_TRUE(XGetWindowAttributes(m_x, made, &window));
  EXPECT_EQ(XVisualIDFromVisual(window.visual), VisualID(Attribute(first, EGL_NATIVE_VISUAL_ID)));
  EXPECT_TRUE(egl::DestroySurface(m_display, surface));
}

TEST_F(EglOnX, AConfigOnAVisualTheWindowCannotShowAsDrawnIsRefused) {
  // Mesa gives configs for the server's direct-colour visual too, whose colours go through a
  // colour map nobody fills.
  EGLint total = 0;
  ASSERT_TRUE(eglGetConfigs(m_display, nullptr, 0, &total));
  std::vector<EGLConfig> all(size_t(total > 0 ? total : 0));
  ASSERT_TRUE(eglGetConfigs(m_display, all.data(), total, &total));
  egl::Config directColour = nullptr;
  for (EGLConfig config : all) {
    XVisualInfo visual{};
    if (VisualOf(config, &visual) && visual.c_class == DirectColor) directColour = config;
  }
  if (!directColour) GTEST_SKIP() << "EGL gives no config on a direct-colour visual here";
  EXPECT_EQ(egl::CreateWindowSurface(m_display, directColour, m_window, nullptr), nullptr);
  EXPECT_EQ(egl::GetError(), EGL_BAD_MATCH);
}

}  // namespace
