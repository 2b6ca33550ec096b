// Tests of the movie's frame step under the virtual clock: frames due at the configured rate, idle
// steps that draw nothing, update requests that post one message until served, the movie's own
// operations spread over steps, the forced-update window, frames forced after a rotation, texture
// names queued by other threads, and the idle filling of the script-state pool.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <thread>
#include <vector>

#include "MovieTest.h"
#include "platform/clock.h"
#include "support/CapturedTrace.h"
#include "support/HeadlessGL.h"
#include "tessel7/script/LuaStatePool.h"

namespace t7test {
namespace {

using tessel7::Movie;

TEST_F(MovieTest, FramesComeAtTheConfiguredRateAndTheRemainderIsKept) {
  SetFrameLimit(30);
  MakeMovie();
  // 10 ms between steps (an idle step sleeps 1 ms more): 33.3 ms per frame lands on steps 4 and 7;
  // dropping the remainder would put the second frame on step 8.
  std::vector<int> drawnOn;
  for (int step = 1; step <= 8; ++step) {
    m_clock.Advance(10);
    const int before = m_stage.begun;
    Step();
    if (m_stage.begun != before) drawnOn.push_back(step);
  }
  EXPECT_EQ((std::vector<int>{4, 7}), drawnOn);
  EXPECT_EQ(2, m_stage.presented);
  EXPECT_EQ(2, m_scene->updates);
  EXPECT_EQ(2, m_scene->renders);

  // A second of steps draws 30 frames, give or take the one in progress.
  const int before = m_stage.begun;
  const uint32_t start = platform::TickCount();
  while (platform::TickCount() - start < 1000) {
    m_clock.Advance(1);
    Step();
  }
  EXPECT_NEAR(30, m_stage.begun - before, 1);
}

TEST_F(MovieTest, AStepWithNoFrameDueDrawsNothingAndSleeps) {
  SetFrameLimit(30);
  MakeMovie();
  m_clock.Advance(40);
  Step();
  ASSERT_EQ(1, m_stage.begun);
  const uint32_t tick = platform::TickCount();
  EXPECT_FALSE(Step());
  EXPECT_EQ(1, m_stage.begun);
  EXPECT_EQ(1, m_scene->updates);
  EXPECT_EQ(tick + 1, platform::TickCount());
}

TEST_F(MovieTest, WithoutALimitEveryStepDraws) {
  SetFrameLimit(1001);
  MakeMovie();
  for (int step = 0; step < 5; ++step) Step();  // the first one included, with no time passed
  EXPECT_EQ(5, m_stage.begun);
  EXPECT_EQ(5, m_stage.presented);
}

TEST_F(MovieTest, UpdateRequestsPostOneMessageUntilAFrameServesThem) {
  SetFrameLimit(1001);
  MakeMovie();
  EXPECT_FALSE(Step()) << "the first step draws the frame a new movie wants";
  EXPECT_EQ(1, m_stage.begun);
  m_movie->RequestUpdate();
  m_movie->RequestUpdate();
  EXPECT_EQ(1, TakeUpdateRequests());
  EXPECT_FALSE(Step()) << "the frame served the request";
  m_movie->RequestUpdate();
  EXPECT_EQ(1, TakeUpdateRequests());
  Step();

  // Requests made while the scene updates post nothing; the step's result carries them.
  m_scene->onUpdate = [this](tessel7::UpdateContext&) { m_movie->RequestUpdate(); };
  EXPECT_TRUE(Step());
  EXPECT_EQ(0, TakeUpdateRequests());
}

TEST_F(MovieTest, WithRenderingOffRequestsPostNothingAndDueStepsUpdateAndSleep) {
  SetFrameLimit(1001);
  MakeMovie();
  Step();
  m_movie->EnableRender(false);
  m_movie->RequestUpdate();
  EXPECT_EQ(0, TakeUpdateRequests());
  const uint32_t tick = platform::TickCount();
  EXPECT_FALSE(Step());
  EXPECT_EQ(2, m_scene->updates);
  EXPECT_EQ(1, m_stage.begun);
  EXPECT_EQ(tick + 1, platform::TickCount());
}

TEST_F(MovieTest, OperationsBeyondAHundredRunOnTheNextStep) {
  SetFrameLimit(1001);
  MakeMovie();
  Step();
  ASSERT_FALSE(Step());
  int ran = 0;
  for (int i = 0; i < 150; ++i) m_movie->GetDispatcher()->Post([&ran] { ++ran; });
  EXPECT_TRUE(Step()) << "50 operations are still queued";
  EXPECT_EQ(100, ran);
  EXPECT_FALSE(Step());
  EXPECT_EQ(150, ran);
}

TEST_F(MovieTest, AHostsDispatcherIsLeftToTheHost) {
  SetFrameLimit(1001);
  CThreadDispatcher hosts;
  m_movie = std::make_unique<TestMovie>();
  m_movie->Initialize(m_window, &hosts);
  int ran = 0;
  hosts.Post([&ran] { ++ran; });
  Step();
  EXPECT_EQ(0, ran);
  EXPECT_FALSE(hosts.Empty());
}

TEST_F(MovieTest, TheForcedUpdateWindowUpdatesWithoutDrawingForASecond) {
  SetFrameLimit(2);  // a frame every half second
  MakeMovie();
  m_movie->ForceUpdateEnable(true);
  for (int step = 0; step < 3; ++step) EXPECT_TRUE(Step());
  EXPECT_EQ(3, m_scene->updates);
  EXPECT_EQ(0, m_stage.begun);

  m_clock.Advance(1001);  // closes the window; the half second that passed makes a frame due
  Step();
  EXPECT_EQ(4, m_scene->updates);
  EXPECT_EQ(1, m_stage.begun);
  EXPECT_FALSE(Step());
  EXPECT_EQ(4, m_scene->updates);
}

TEST_F(MovieTest, DuringARotationNothingIsPresentedAndEveryStepDrawsAForcedFrame) {
  SetFrameLimit(30);
  MakeMovie();
  CapturedTrace trace;
  platform::process::SetScreenSize(800, 480);
  m_movie->ForceUpdate(5);
  m_clock.Advance(40);
  Step();
  EXPECT_EQ(1, m_stage.begun);
  EXPECT_EQ(0, m_stage.presented);
  EXPECT_TRUE(trace.Contains("orvantamain - [Rotation] Skip eglSwapbuffer. (480,800)-(800,"));
  EXPECT_FALSE(Step()) << "the rotation ends the forced-frame countdown";

  EXPECT_EQ(2, m_stage.begun) << "no time passed, yet the frame was forced";
  platform::process::SetScreenSize(480, 800);
  Step();
  EXPECT_EQ(3, m_stage.begun);
  EXPECT_EQ(1, m_stage.presented);
  Step();
  EXPECT_EQ(3, m_stage.begun);
}

TEST_F(MovieTest, ANullRenderContextIsRefused) {
  MakeMovie();
  CapturedTrace trace;
  EXPECT_FALSE(m_movie->Render(&m_stage, nullptr, false));
  EXPECT_EQ(0, m_stage.begun);
  EXPECT_EQ(0, m_scene->renders);
  EXPECT_TRUE(trace.Contains("pRenderContext != 0"));
}

TEST_F(MovieTest, TexturesQueuedElsewhereAreDeletedOnTheUIThreadAHundredPerFrame) {
  HeadlessGL gl(16, 16);
  SetFrameLimit(1001);
  MakeMovie();
  std::vector<GLuint> names(250);
  glGenTextures(static_cast<GLsizei>(names.size()), names.data());
  for (GLuint name : names) {
    glBindTexture(GL_TEXTURE_2D, name);
    ASSERT_TRUE(glIsTexture(name));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  std::thread([&names] {
    for (GLuint name : names) Movie::DeleteTexture(name);
  }).join();

  auto liveNames = [&names] {
    size_t live = 0;
    for (GLuint name : names) live += glIsTexture(name) ? 1 : 0;
    return live;
  };
  Step();
  EXPECT_EQ(150u, Movie::g_FreeTexture.size());
  EXPECT_EQ(150u, liveNames());
  EXPECT_FALSE(glIsTexture(names.back())) << "the newest names go first";
  EXPECT_TRUE(glIsTexture(names.front()));
  Step();
  Step();
  EXPECT_TRUE(Movie::g_FreeTexture.empty());
  EXPECT_EQ(0u, liveNames());
}

TEST_F(MovieTest, IdleProcessingFillsTheScriptStatePoolToTwenty) {
  MakeMovie();
  LuaStatePool* pool = LuaStatePool::Instance();
  while (pool->Size() < LuaStatePool::kIdleFillLimit - 2) pool->Add(LuaStatePool::CreateState());
  EXPECT_TRUE(m_movie->OnIdleProcessing());
  EXPECT_EQ(19u, pool->Size());
  EXPECT_FALSE(m_movie->OnIdleProcessing()) << "the twentieth state fills the pool";
  EXPECT_EQ(20u, pool->Size());
  EXPECT_FALSE(m_movie->OnIdleProcessing());
  EXPECT_EQ(20u, pool->Size());
  LuaStatePool::Destroy();
}

}  // namespace
}  // namespace t7test
