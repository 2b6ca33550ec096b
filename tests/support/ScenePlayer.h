// ScenePlayer.h - a scene played as the host plays it, for the tests (and the script fuzzer) that
// drive scripts through whole frames. Under a fresh device root, holding the files a test writes,
// the scene file is loaded into a movie on a hidden window; a GL ES stage draws each frame for real,
// headless; the clock is virtual and moves one frame's time per step; the movie's own dispatcher is
// the UI thread's, and runs what was posted to it (timers, the generators' cleanup passes) in the
// frame steps. Script text runs in the active scene's script state. What scripts delete is freed at
// the host's safe points: as each frame step, input call and script text returns.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/window.h"
#include "support/SceneWriter.h"
#include "support/ScopedVirtualClock.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/scene/RenderContext.h"

struct lua_State;

namespace tessel7 {
class Movie;
class Stage;
}  // namespace tessel7

namespace t7test {

class ScenePlayer {
 public:
  // Milliseconds a frame step moves the clock on (the movie draws 30 frames a second).
  static constexpr uint32_t kFrameMs = 34;

  ScenePlayer(int32_t width = 240, int32_t height = 320);
  ~ScenePlayer();
  ScenePlayer(const ScenePlayer&) = delete;
  ScenePlayer& operator=(const ScenePlayer&) = delete;

  const TempDeviceRoot& Root() const { return m_root; }
  // Writes the scene as "\Apps\main.t7" (binary: "\Apps\main.tessel7") and loads it into a new
  // movie (an earlier one goes first).
  bool Load(const SceneWriter& scene, bool binary = false);
  // Loads a scene file already under the root, by its device path.
  bool Load(const std::u16string& scene);
  // Ends the movie: its scenes and their script states go.
  void Unload();

  tessel7::Movie& Movie() const { return *m_movie; }
  // The window the movie plays in (its native child windows, an edit box's, hang below it).
  platform::window::Handle Window() const { return m_window; }
  // The active scene's script state.
  lua_State* L() const;
  // Runs the text in the scene's state: "" when it ran, else the error.
  std::string Run(const std::string& code) const;

  // Steps `count` frames: each moves the clock on by `ms`, delivers what became due (timers), then
  // runs the movie's frame step.
  void Frames(int count = 1, uint32_t ms = kFrameMs);
  // Pointer messages at window pixel (x, y), as the host forwards them (512 move, 513 down, 514 up).
  void Pointer(uint32_t message, int x, int y);
  // A key going down and up.
  void Key(uint32_t code);

 private:
  ScopedVirtualClock m_clock{1000};
  TempDeviceRoot m_root;
  platform::window::Handle m_window = nullptr;
  std::pair<int, int> m_previousScreen;  // the screen size to give back (a process-wide setting)
  std::unique_ptr<tessel7::Movie> m_movie;
  std::unique_ptr<tessel7::Stage> m_stage;
  tessel7::RenderContext m_context;
  uint32_t m_previousUiThread = 0;
};

}  // namespace t7test
