// Player.h - the host shell: starts the engine, drives the movie from the message loop, and shuts
// everything down in order.
// Start-up: the device root with its registry, the engine's start, the trace handler, the movie on
// this (the UI) thread with the player's window and its own dispatcher, that dispatcher registered
// for the UI thread, the scene, the stage, and the render context of the window's size. The main
// loop answers the movie's update requests with frame steps for as long as the movie wants them,
// prepares script states while idle, and sleeps on the message queue otherwise; while drawn frames
// are still wanted (a frame count or a pending screenshot) it asks the movie for the next one.
// Shutdown destroys the movie, unloads the plug-ins, ends the device programs they or the scenes
// started, destroys the stage and stops the engine.
// Input: the window's pointer messages (kMouseMove, kLButtonDown, kLButtonUp, lParam x | y << 16)
// go to the movie's ProcessMouseEvent and its key messages (kKeyDown, kKeyUp, the virtual key in
// wParam, bit 30 of lParam the auto-repeat of a press) to ProcessKeyEvent; they come from the X
// window, or from a replay file, whose events are posted to the window as their frames come, each
// with its frame's time on a clock that goes one frame length (of the movie's frame rate) a frame
// drawn, so what the scene makes of a replayed gesture does not depend on the machine's speed. Keys
// and typed characters go instead to a shown native window of the scene that has the focus (an
// open edit box), as the keyboard gives them; what it does not take it posts back to the window.
// Rotation: the window is made at the screen metrics, which follow the display's shared
// orientation (the options' size is the upright one). When another program turns the display,
// the metrics change first; told by the orientation's change notification, the player lets the
// frame loop meet the turned screen (the next frame is drawn but not presented, the loop finding
// the screen width unlike the context's), then resizes the window, the stage's surface and the
// render context to the metrics, and the frames after are presented at the new size.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "FrameProfile.h"
#include "LoadTrace.h"
#include "Options.h"
#include "platform/egl.h"
#include "platform/window.h"
#include "Replay.h"
#include "ServiceHost.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/RenderContext.h"
#include "tessel7/scene/Stage.h"

namespace player {

class Player {
 public:
  explicit Player(const Options& options);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The start-up steps; false, with the reason on standard error, when one fails.
  bool Start();
  // The main loop, until the frames or seconds asked for are done or the window goes. False when a
  // screenshot could not be written or its frame never came.
  bool Run();
  long FramesDrawn() const { return m_framesDrawn; }
  // The movie, from Start on; used on the player's thread (a call posted to the UI dispatcher runs
  // there). While its drawing is off, the loop steps it without drawing or counting frames.
  tessel7::Movie* GetMovie() const { return m_movie.get(); }
  // Keeps the last frame shown, drawing no more, and answers the window's messages until it is
  // closed.
  void HoldUntilClosed();

 private:
  // Posted to the window when another thread posts to the movie's dispatcher, so the loop wakes.
  static constexpr uint32_t kWakeMessage = platform::window::msg::kUser + 1;
  // Posted to the window when the display's orientation changed.
  static constexpr uint32_t kDisplayTurnedMessage = platform::window::msg::kUser + 2;

  static intptr_t WindowProcedure(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);
  // Standard error gets the scripts' own trace lines, and with --verbose the engine's as well; while
  // the scene loads, the first of the engine's lines are kept (m_loadTrace), to say why it did not.
  void OnTrace(const char16_t* line);
  void OnFrameDrawn();
  bool FramesWanted() const;
  bool Finished(uint32_t startTick) const;
  // Gives the movie one input message of the window; false for a message that is not input.
  bool ForwardInput(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The screen as shown for a screenshot; false when no frame was presented yet.
  bool ReadScreen(platform::egl::Frame* frame) const;
  // Posts the replayed events whose frame has come.
  void PostDueReplayEvents();
  // The render context takes the window's client size.
  void FitContextToWindow();
  // Sizes the window, the stage's surface and the render context to the screen metrics.
  void FollowScreen();
  void Shutdown();

  const Options m_options;
  platform::window::Handle m_window = nullptr;
  std::vector<platform::window::Handle> m_shellWindows;  // the desktop and the task bar
  std::unique_ptr<ServiceHost> m_serviceHost;
  std::unique_ptr<tessel7::Movie> m_movie;
  std::unique_ptr<tessel7::Stage> m_stage;
  tessel7::RenderContext m_context;
  boost::signals2::scoped_connection m_wakeConnection;
  std::atomic<bool> m_wakePending{false};
  uint32_t m_orientationWatch = 0;
  bool m_turnPending = false;  // the display turned; the window follows after the next frame
  bool m_windowGone = false;
  bool m_shuttingDown = false;
  bool m_engineStarted = false;
  long m_framesDrawn = 0;
  Replay m_replay;
  bool m_screenshotFailed = false;
  FrameProfile m_profile;  // with --profile
  LoadTrace m_loadTrace;
  // The item the next popup menu is answered with (a replayed choice; 0: none).
  uint32_t m_menuChoice = 0;
  // The next press is held long enough to be a tap-and-hold (a replayed hold).
  bool m_holdNext = false;
};

}  // namespace player
