// MovieTest.h - the fixture of the movie tests: a fresh registry, a virtual clock, a 480 x 800
// screen, a window owned by the test thread for the movie's update requests, a stage that counts
// what the frame loop asks of it, and a movie whose active scene counts its updates and draws.
// The movie's process-wide settings are forgotten first, so each movie reads the seeded registry.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/process.h"
#include "platform/window.h"
#include "support/ScopedVirtualClock.h"
#include "support/SeededRegistry.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/RenderContext.h"
#include "tessel7/scene/Stage.h"

namespace t7test {

class CountingStage : public tessel7::Stage {
 public:
  bool BeginScene(tessel7::RenderContext*) override {
    ++begun;
    return true;
  }
  bool EndScene() override {
    ++presented;
    return true;
  }
  void SetAdditionMessage(Bstrlib::BString) override {}

  int begun = 0;
  int presented = 0;
};

class CountingScene : public tessel7::MovieClip {
 public:
  explicit CountingScene(bool* deleted = nullptr) : m_deleted(deleted) {}
  ~CountingScene() override {
    if (m_deleted) *m_deleted = true;
  }
  void Update(tessel7::UpdateContext& context) override {
    ++updates;
    if (onUpdate) onUpdate(context);
  }
  void Render(tessel7::RenderContext*) override { ++renders; }

  int updates = 0;
  int renders = 0;
  std::function<void(tessel7::UpdateContext&)> onUpdate;

 private:
  bool* m_deleted;
};

// A movie whose scene list a test fills, as loading would.
class TestMovie : public tessel7::Movie {
 public:
  CountingScene* AddScene(bool* deleted = nullptr) {
    auto* scene = new CountingScene(deleted);
    m_Scenes.push_back(scene);
    if (!m_pActiveScene) m_pActiveScene = scene;
    return scene;
  }
};

class MovieTest : public ::testing::Test {
 protected:
  static constexpr char16_t kSettingsKey[] = u"Software\\Quenro\\Orvanta";

  MovieTest() {
    platform::process::SetScreenSize(480, 800);
    m_context.GetSurfaceRect()->width = 480;
    m_context.GetSurfaceRect()->height = 800;
    platform::window::ClassInfo info;
    info.name = u"t7test.MovieWindow";
    info.procedure = platform::window::DefaultProcedure;
    platform::window::RegisterClass(info);
    m_window = platform::window::Create(info.name, u"movie", 0, 0, 0, 480, 800, nullptr, nullptr);
    tessel7::Movie::s_nFrameInterval = -1;
    tessel7::Movie::s_dwTriggerThreshold = 0;
  }
  ~MovieTest() override {
    m_movie.reset();
    while (tessel7::Movie::DeleteQueuedTextures() != 0) {
    }
    platform::window::Destroy(m_window);
    platform::process::SetScreenSize(480, 640);
  }

  // The frame rate setting, as "tessel7RenderingUpperLimit".
  void SetFrameLimit(uint32_t limit) {
    m_registry.SetDword(platform::registry::kCurrentUser, kSettingsKey, u"tessel7RenderingUpperLimit", limit);
  }
  // Builds the movie (after the settings are seeded), initialised with the window alone, with one
  // scene.
  TestMovie& MakeMovie() {
    m_movie = std::make_unique<TestMovie>();
    m_movie->Initialize(m_window);
    m_scene = m_movie->AddScene();
    return *m_movie;
  }
  bool Step() { return m_movie->UpdateAndRender(&m_stage, &m_context); }
  // Update requests waiting in the window's queue; taken off it.
  int TakeUpdateRequests() {
    int count = 0;
    platform::window::Message message;
    while (platform::window::Peek(&message, m_window, tessel7::Movie::kUpdateRequestMessage,
                                  tessel7::Movie::kUpdateRequestMessage)) {
      EXPECT_EQ(reinterpret_cast<intptr_t>(m_movie.get()), message.lParam);
      ++count;
    }
    return count;
  }

  SeededRegistry m_registry;
  ScopedVirtualClock m_clock{1000};
  platform::window::Handle m_window = nullptr;
  CountingStage m_stage;
  tessel7::RenderContext m_context;
  std::unique_ptr<TestMovie> m_movie;
  CountingScene* m_scene = nullptr;
};

}  // namespace t7test
