// Tests of the stage: a headless GL ES stage on a hidden window clears and presents frames (read
// back from the EGL adapter), forgets the state cache at frame start, refuses a null render context,
// traces its set-up failures (the named mutex held elsewhere, a window without a client area), draws
// the profiling overlay in its line, and takes the frame rate only after more than a second.
#include "tessel7/render/GLESStage.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/egl.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/scene/RenderContext.h"

namespace {

using tessel7::GLESStage;
using tessel7::RenderContext;
namespace window = platform::window;
namespace egl = platform::egl;

constexpr char16_t kMutexName[] = u"##ooOrvantaMovieMutexoo##";

struct Rgb {
  int r, g, b;
};

// A hidden window of the given client size (always drawn headless).
class HiddenWindow {
 public:
  HiddenWindow(int32_t width, int32_t height) {
    static const bool registered = [] {
      window::ClassInfo info;
      info.name = u"t7test.StageWindow";
      info.procedure = window::DefaultProcedure;
      return window::RegisterClass(info);
    }();
    EXPECT_TRUE(registered);
    m_handle = window::Create(u"t7test.StageWindow", u"stage", 0, 0, 0, width, height, nullptr, nullptr);
    EXPECT_NE(m_handle, nullptr);
  }
  ~HiddenWindow() { window::Destroy(m_handle); }
  window::Handle handle() const { return m_handle; }

 private:
  window::Handle m_handle = nullptr;
};

// The frame last presented on the window.
egl::Frame LastFrame(window::Handle handle) {
  egl::Frame frame;
  EXPECT_TRUE(egl::ReadLastFrame(handle, &frame));
  return frame;
}

Rgb At(const egl::Frame& frame, int32_t x, int32_t y) {
  const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
  return {p[0], p[1], p[2]};
}

bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// Whether every pixel of rows [top, bottom) is near the colour.
bool RowsAre(const egl::Frame& frame, int32_t top, int32_t bottom, const Rgb& colour) {
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = 0; x < frame.width; ++x)
      if (!Near(At(frame, x, y), colour)) return false;
  return true;
}

constexpr Rgb kBlack{0, 0, 0};

// One frame cleared to a colour, as a host that sets its own clear colour draws it.
void DrawFrame(GLESStage& stage, RenderContext& context, float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  ASSERT_TRUE(stage.BeginScene(&context));
  ASSERT_TRUE(stage.EndScene());
}

TEST(GLESStage, HeadlessClearsAndPresentsEachFrame) {
  t7test::CapturedTrace output;
  HiddenWindow host(64, 48);
  RenderContext context;
  {
    GLESStage stage;
    ASSERT_TRUE(stage.Initialize(host.handle(), false));
    EXPECT_TRUE(output.Contains("[tessel7] eglChooseConfig OK: matching number is "));
    EXPECT_TRUE(output.Contains("[tessel7] eglSwapInterval OK\n"));
    EXPECT_FALSE(output.Contains("ASSERT"));
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);

    // The defaults: a black clear colour.
    ASSERT_TRUE(stage.BeginScene(&context));
    ASSERT_TRUE(stage.EndScene());
    egl::Frame frame = LastFrame(host.handle());
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    EXPECT_TRUE(RowsAre(frame, 0, 48, kBlack));

    DrawFrame(stage, context, 1, 0, 0);
    EXPECT_TRUE(RowsAre(LastFrame(host.handle()), 0, 48, {255, 0, 0}));
    DrawFrame(stage, context, 0, 0, 1);
    EXPECT_TRUE(RowsAre(LastFrame(host.handle()), 0, 48, {0, 0, 255}));

    // A copy owns none of it: it draws nothing, and going it leaves the original whole.
    {
      GLESStage copy(stage);
      EXPECT_FALSE(copy.BeginScene(&context));
    }
    DrawFrame(stage, context, 0, 1, 0);
    EXPECT_TRUE(RowsAre(LastFrame(host.handle()), 0, 48, {0, 255, 0}));

    // The screen snapshot of window sprites is made at the screen's size.
    const egl::Bitmap565 snapshot = WindowSpriteSnapshot::Bitmap();
    EXPECT_NE(snapshot.bits, nullptr);
    EXPECT_EQ(snapshot.width, platform::process::GetMetric(platform::process::kScreenWidth));
    EXPECT_EQ(snapshot.height, platform::process::GetMetric(platform::process::kScreenHeight));
  }
  // Tear-down let go of the context and deleted the snapshot.
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_EQ(WindowSpriteSnapshot::Bitmap().bits, nullptr);
  EXPECT_FALSE(output.Contains("WaitForSingleObject failed"));
}

TEST(GLESStage, ASurfaceMadeAnewTakesTheWindowsSizeAndKeepsTheContext) {
  HiddenWindow host(64, 48);
  RenderContext context;
  GLESStage stage;
  EXPECT_FALSE(stage.RecreateSurface()) << "no context before Initialize";
  ASSERT_TRUE(stage.Initialize(host.handle(), false));
  const EGLContext made = eglGetCurrentContext();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);

  platform::process::SetScreenSize(48, 64);
  window::Move(host.handle(), 0, 0, 48, 64);
  DrawFrame(stage, context, 1, 0, 0);
  EXPECT_EQ(LastFrame(host.handle()).width, 64) << "a headless surface keeps its size";
  ASSERT_TRUE(stage.RecreateSurface());
  DrawFrame(stage, context, 0, 0, 1);
  const egl::Frame frame = LastFrame(host.handle());
  EXPECT_EQ(frame.width, 48);
  EXPECT_EQ(frame.height, 64);
  EXPECT_TRUE(RowsAre(frame, 0, 64, {0, 0, 255}));
  EXPECT_EQ(eglGetCurrentContext(), made);
  EXPECT_TRUE(glIsTexture(texture)) << "what the context held is still there";
  EXPECT_EQ(WindowSpriteSnapshot::Bitmap().width, 48) << "the snapshot follows the screen";
  platform::process::SetScreenSize(480, 640);
}

TEST(GLESStage, BeginSceneForgetsStateSetBehindTheCache) {
  HiddenWindow host(16, 16);
  RenderContext context;
  GLESStage stage;
  ASSERT_TRUE(stage.Initialize(host.handle(), false));
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);  // someone else's change the cache did not see
  ASSERT_TRUE(stage.BeginScene(&context));
  cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(stage.EndScene());
}

TEST(GLESStage, RefusesANullRenderContextAndDrawsNothingWithoutItsContext) {
  t7test::CapturedTrace output;
  HiddenWindow host(16, 16);
  RenderContext context;
  {
    GLESStage unopened;
    EXPECT_FALSE(unopened.BeginScene(&context));
    EXPECT_FALSE(unopened.EndScene());
  }
  GLESStage stage;
  ASSERT_TRUE(stage.Initialize(host.handle(), false));
  DrawFrame(stage, context, 0, 1, 0);
  glClearColor(1, 0, 0, 1);
  EXPECT_FALSE(stage.BeginScene(nullptr));
  EXPECT_TRUE(output.Contains("pRenderContext != 0"));
  // Nothing was cleared: the frame drawn before is still there when presented.
  EXPECT_TRUE(stage.EndScene());
  EXPECT_TRUE(RowsAre(LastFrame(host.handle()), 0, 16, {0, 255, 0}));
}

TEST(GLESStage, AWindowWithoutAClientAreaFailsWithTheSurfaceError) {
  t7test::CapturedTrace output;
  HiddenWindow host(0, 0);
  {
    GLESStage stage;
    EXPECT_FALSE(stage.Initialize(host.handle(), false));
    EXPECT_TRUE(output.Contains("[tessel7] eglChooseConfig OK"));
    EXPECT_TRUE(output.Contains("[tessel7] eglCreateWindowSurface failed - eglGetError Returned: 0x300B\n"));
    EXPECT_TRUE(output.Contains("ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - false"));
    EXPECT_FALSE(output.Contains("eglCreateContext"));
    RenderContext context;
    EXPECT_FALSE(stage.BeginScene(&context));
  }
  // The mutex was released: another stage sets up at once.
  HiddenWindow other(8, 8);
  GLESStage next;
  EXPECT_TRUE(next.Initialize(other.handle(), false));
}

// The named mutex, held by another thread until released.
class HeldMutex {
 public:
  HeldMutex() {
    m_holder.Start([this] {
      platform::NamedMutex mutex(kMutexName);
      EXPECT_EQ(mutex.Lock(), platform::WaitResult::Acquired);
      m_held.Set();
      m_release.Wait();
      mutex.Unlock();
    });
    m_held.Wait();
  }
  ~HeldMutex() { Release(); }
  void Release() {
    m_release.Set();
    m_holder.Join();
  }

 private:
  platform::Event m_held{true, false};
  platform::Event m_release{true, false};
  platform::Thread m_holder;
};

TEST(GLESStage, AMutexHeldElsewhereTimesOutSetUpAndTearDownRetriesThenGoesOn) {
  t7test::CapturedTrace output;
  GLESStage::SetMutexWait(20);
  HiddenWindow host(16, 16);
  {
    HeldMutex held;
    GLESStage stage;
    EXPECT_FALSE(stage.Initialize(host.handle(), false));
    EXPECT_TRUE(output.Contains("[tessel7] WaitForSingleObject failed, GLESStage::Initialize\n"));
    EXPECT_TRUE(output.Contains("ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - false"));
    EXPECT_FALSE(output.Contains("eglChooseConfig"));  // nothing of EGL was made
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  }
  EXPECT_FALSE(output.Contains("GLESStage::~GLESStage"));  // it had nothing to tear down

  // Wait as long as the engine does.
  GLESStage::SetMutexWait(10000);
  auto stage = std::make_unique<GLESStage>();
  ASSERT_TRUE(stage->Initialize(host.handle(), false));
  output.Clear();
  GLESStage::SetMutexWait(20);
  {
    HeldMutex held;
    stage.reset();
  }
  for (int attempt = 1; attempt <= 10; ++attempt)
    EXPECT_TRUE(output.Contains("[tessel7] WaitForSingleObject failed, GLESStage::~GLESStage, retry = " +
                                std::to_string(attempt) + "\n"));
  EXPECT_FALSE(output.Contains("retry = 11"));
  // Tear-down went on without the mutex.
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_EQ(WindowSpriteSnapshot::Bitmap().bits, nullptr);
  GLESStage::SetMutexWait(10000);
}

TEST(GLESStage, TheProfilingOverlayDrawsItsLineOnlyWhenOn) {
  HiddenWindow host(480, 640);
  RenderContext context;
  for (const bool profiling : {false, true}) {
    SCOPED_TRACE(profiling ? "profiling" : "not profiling");
    GLESStage stage;
    ASSERT_TRUE(stage.Initialize(host.handle(), profiling));
    stage.SetAdditionMessage(u"extra");
    DrawFrame(stage, context, 0, 0, 0);
    const egl::Frame frame = LastFrame(host.handle());
    // The line's 640 x 480 units fill the 480 x 640 window: its band is rows 373 to 394.
    EXPECT_TRUE(RowsAre(frame, 0, 370, kBlack));
    EXPECT_TRUE(RowsAre(frame, 397, 640, kBlack));
    EXPECT_EQ(!RowsAre(frame, 373, 394, kBlack), profiling);
    if (!profiling) continue;
    // The line starts at the left and ends well before the right edge.
    int lit = 0, rightmost = 0;
    for (int32_t y = 373; y < 394; ++y)
      for (int32_t x = 0; x < frame.width; ++x)
        if (!Near(At(frame, x, y), kBlack)) ++lit, rightmost = std::max(rightmost, x);
    EXPECT_GT(lit, 200);
    EXPECT_LT(rightmost, 479);
  }
}

// A stage that draws nothing: the profiling of the common part alone.
class CountingStage : public tessel7::Stage {
 public:
  bool BeginScene(RenderContext*) override { return true; }
  void SetAdditionMessage(Bstrlib::BString) override {}
};

TEST(Stage, TakesTheFrameRateOnlyAfterMoreThanASecond) {
  t7test::ScopedVirtualClock clock;
  CountingStage stage;
  ASSERT_TRUE(stage.Initialize(nullptr, true));
  const tessel7::Stage::ProfileRecord* record = stage.GetProfileRecord();
  ASSERT_NE(record, nullptr);
  for (int frame = 0; frame < 4; ++frame) {
    clock.Advance(250);
    stage.EndScene();
  }
  // Exactly one second: not yet.
  EXPECT_EQ(record->framesPerSecond, 0.0f);
  EXPECT_EQ(record->frames, 4u);
  clock.Advance(250);
  stage.EndScene();
  EXPECT_FLOAT_EQ(record->framesPerSecond, 5 / 1.25f);
  EXPECT_EQ(record->frames, 0u);
  EXPECT_GT(record->totalVirtual, record->availableVirtual);
  EXPECT_GT(record->availablePhysical, 0u);
  // Profiling off: frames are not counted.
  stage.ToggleProfiling(false);
  stage.EndScene();
  EXPECT_EQ(record->frames, 0u);
}

TEST(Stage, ToggleProfilingMakesOneRecordAndKeepsIt) {
  CountingStage stage;
  EXPECT_FALSE(stage.IsProfiling());
  EXPECT_EQ(stage.GetProfileRecord(), nullptr);
  stage.ToggleProfiling(true);
  const tessel7::Stage::ProfileRecord* record = stage.GetProfileRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->stopwatch.IsStopped());
  stage.ToggleProfiling(true);
  EXPECT_EQ(stage.GetProfileRecord(), record);
  stage.ToggleProfiling(false);
  EXPECT_FALSE(stage.IsProfiling());
  EXPECT_EQ(stage.GetProfileRecord(), record);
}

}  // namespace
