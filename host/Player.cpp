// Player.cpp - the host shell's start-up, main loop and shutdown.
#include "Player.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "luart/limits.h"
#include "platform/clock.h"
#include "platform/deviceroot.h"
#include "platform/display.h"
#include "platform/egl.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "SceneLookup.h"
#include "Screenshot.h"
#include "tessel7/engine/Lifecycle.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/render/GLESStage.h"
#include "tessel7/scene/KeyboardEvent.h"
#include "tessel7/scene/MouseEvent.h"
#include "tessel7/scene/Platform.h"
#include "tessel7/text/LocaleID.h"

namespace player {
namespace {

constexpr char16_t kWindowClass[] = u"tessel7PlayerWindow";
// How long the loop sleeps on the queue at most when nothing is due, so a deadline is noticed.
constexpr uint32_t kLongestWaitMs = 100;

// The length of the movie's frame, by which the replay's clock goes: the frames a second the
// registry allows, or 30 when it sets no limit.
double FrameMilliseconds() {
  const int32_t interval = tessel7::Movie::s_nFrameInterval;
  if (interval <= 0 || interval == tessel7::Movie::kNoFrameLimit) return 1000.0 / 30;
  return interval * 1000.0 / 65536;
}

// The memory ceiling: what --script-memory asks for, lowered to what the machine leaves room for
// (half the physical memory available, a third of the address space left: GL and the system's
// libraries take memory of their own), so that the process never runs out before the scene is told.
size_t MemoryCeiling(size_t asked) {
  const platform::process::MemoryStatus status = platform::process::GetMemoryStatus();
  uint64_t room = status.availableVirtual / 3;
  if (status.availablePhysical != 0) room = std::min<uint64_t>(room, status.availablePhysical / 2);
  if (room >= asked) return asked;
  const size_t lowered = static_cast<size_t>(room) & ~((size_t(1) << 20) - 1);
  std::fprintf(stderr, "tessel7-player: the memory limit is %zu MB, not %zu: the machine has room for no more\n",
               lowered >> 20, asked >> 20);
  return lowered;
}

}  // namespace

Player::Player(const Options& options) : m_options(options) {}

Player::~Player() { Shutdown(); }

intptr_t Player::WindowProcedure(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
  auto* player = reinterpret_cast<Player*>(platform::window::GetLong(window, platform::window::kLongUserData));
  // A window closed by anyone but the player's own shutdown ends the main loop.
  if (message == platform::window::msg::kDestroy) {
    if (player && !player->m_shuttingDown) platform::window::PostQuit(0);
    return 0;
  }
  // What native windows in the scene tell their parent goes back to them under the numbers they
  // answer: change notifications as 0xBD11, colour requests as 0xBD33.
  const auto control = reinterpret_cast<platform::window::Handle>(lParam);
  if (message == platform::window::msg::kCommand && control) return platform::window::Send(control, 0xBD11, wParam, lParam);
  if (message == platform::window::msg::kCtlColorEdit && control)
    return platform::window::Send(control, 0xBD33, wParam, lParam);
  if (player && player->ForwardInput(message, wParam, lParam)) return 0;
  return platform::window::DefaultProcedure(window, message, wParam, lParam);
}

bool Player::ForwardInput(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  namespace msg = platform::window::msg;
  if (!m_movie) return false;
  switch (message) {
    case msg::kMouseMove:
    case msg::kLButtonDown:
    case msg::kLButtonUp: {
      // Each coordinate is a signed 16-bit word.
      const int x = static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
      const int y = static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
      // A shown native window under the pointer (or holding the capture) takes it, as the window
      // manager gives it; the scene gets the rest.
      platform::window::Handle target = platform::window::GetCapture();
      if (!target || target == m_window) target = platform::window::ChildAt(m_window, {x, y});
      if (target && target != m_window) {
        platform::window::Point at{x, y};
        platform::window::ClientToScreen(m_window, &at);
        platform::window::ScreenToClient(target, &at);
        platform::window::Send(target, message, wParam,
                               platform::window::MakeLong(static_cast<uint16_t>(at.x), static_cast<uint16_t>(at.y)));
        return true;
      }
      m_movie->ProcessMouseEvent(static_cast<tessel7::MouseEvent::Value>(message), x, y);
      return true;
    }
    case kHoldNext:
      m_holdNext = true;
      return true;
    case msg::kKeyDown:
      m_movie->ProcessKeyEvent(tessel7::KeyboardEvent::Down, static_cast<uint32_t>(wParam),
                               (static_cast<uint32_t>(lParam) & 0x40000000u) != 0);
      return true;
    case msg::kKeyUp:
      m_movie->ProcessKeyEvent(tessel7::KeyboardEvent::Up, static_cast<uint32_t>(wParam), false);
      return true;
    case kMenuChoice:
      m_menuChoice = static_cast<uint32_t>(wParam);
      return true;
    case msg::kChar:  // the scene takes no typed characters
      return true;
    default:
      return false;
  }
}

void Player::PostDueReplayEvents() {
  for (const platform::window::Message& event : m_replay.Take(m_framesDrawn))
    platform::window::PostWithTime(platform::window::InputTarget(m_window, event.message), event.message,
                                   event.wParam, event.lParam, event.time);
}

void Player::OnTrace(const char16_t* line) {
  std::string text = platform::Utf16ToUtf8(line);
  if (text.empty() || text.back() != '\n') text += '\n';
  if (m_options.verbose || Debug::CurrentOrigin() == Debug::Origin::kScript) {
    std::fputs(text.c_str(), stderr);
    return;
  }
  m_loadTrace.Add(text);
}

bool Player::Start() {
  namespace window = platform::window;
  ProblemTally::Reset();
  for (const auto& [frame, file] : m_options.screenshots) {
    std::string error;
    if (!CanWriteScreenshot(file, &error)) {
      std::fprintf(stderr, "tessel7-player: the screenshot of frame %ld: %s\n", frame, error.c_str());
      return false;
    }
  }
  if (!m_options.replay.empty()) {
    std::string error;
    if (!m_replay.Load(m_options.replay, &error)) {
      std::fprintf(stderr, "tessel7-player: %s\n", error.c_str());
      return false;
    }
  }
  platform::deviceroot::Use(m_options.root);
  luart::SetMemoryLimit(MemoryCeiling(m_options.scriptMemoryBytes));
  luart::SetTimeLimit(m_options.scriptTimeMs);
  luart::SetFrameTimeLimit(FrameScriptTimeMs(m_options));
  m_engineStarted = tessel7Initialize();
  if (!m_engineStarted) {
    std::fprintf(stderr, "tessel7-player: the engine did not start\n");
    return false;
  }
  if (!m_options.quiet) Debug::OnTrace.ConnectMember(this, &Player::OnTrace);

  // The window fills the screen, which is turned on its side while the display is.
  platform::process::SetScreenSize(m_options.width, m_options.height);
  window::RegisterClass({kWindowClass, &Player::WindowProcedure, 0});
  m_window = window::Create(kWindowClass, u"tessel7", m_options.windowed ? window::kStyleVisible : 0, 0, 0,
                            platform::process::GetMetric(platform::process::kScreenWidth),
                            platform::process::GetMetric(platform::process::kScreenHeight), nullptr, nullptr);
  if (!m_window) {
    std::fprintf(stderr, "tessel7-player: could not open the window\n");
    return false;
  }
  window::SetLong(m_window, window::kLongUserData, reinterpret_cast<intptr_t>(this));
  m_orientationWatch = platform::display::WatchOrientation(
      [window = m_window] { platform::window::Post(window, kDisplayTurnedMessage, 0, 0); });
  // The shell's own windows: the desktop behind everything, and the task bar, hidden and of no
  // height while the player fills the screen (scenes measure it to place what they report).
  const int screenWidth = platform::process::GetMetric(platform::process::kScreenWidth);
  const int screenHeight = platform::process::GetMetric(platform::process::kScreenHeight);
  const std::pair<const char16_t*, int> shellWindows[] = {{u"DesktopExplorerWindow", screenHeight}, {u"HHTaskBar", 0}};
  for (const auto& [shellClass, height] : shellWindows) {
    window::RegisterClass({shellClass, window::DefaultProcedure, 0});
    m_shellWindows.push_back(window::Create(shellClass, u"", 0, 0, 0, screenWidth, height, nullptr, nullptr));
  }
  // The player is the program the user works with; its menu bar raises the input panel.
  window::SetForeground(m_window);
  platform::shell::StartInputPanel();
  platform::shell::CreateMenuBar(m_window);
  platform::shell::SetGestureHook([this](const platform::shell::GestureInfo&) { return std::exchange(m_holdNext, false); });
  platform::shell::SetMenuChooser([this](const std::vector<platform::shell::MenuItem>& items, platform::window::Point,
                                          uint32_t) {
    const uint32_t item = std::exchange(m_menuChoice, 0);
    return item > 0 && item <= items.size() ? items[item - 1].id : 0;
  });

  m_movie = std::make_unique<tessel7::Movie>();
  m_movie->Initialize(m_window);
  CThreadDispatcher* dispatcher = m_movie->GetDispatcher();
  CThreadDispatcher::RegisterDispatcher(ThreadID_UI, dispatcher);
  m_wakeConnection = dispatcher->PostedSignal().connect([this] {
    if (!m_wakePending.exchange(true)) platform::window::Post(m_window, kWakeMessage, 0, 0);
  });

  // The plug-ins come up before the scene, so its script states open their modules.
  m_serviceHost = std::make_unique<ServiceHost>(m_window, m_options.settings);
  m_serviceHost->Connect(m_movie.get());
  for (const std::string& library : m_options.services) {
    std::string error;
    if (!m_serviceHost->LoadService(library, &error)) {
      std::fprintf(stderr, "tessel7-player: %s\n", error.c_str());
      return false;
    }
  }

  if (!m_options.scene.empty()) {
    // A device path; the engine splits paths at backslashes, so slashes given on the command line
    // are turned into them.
    std::u16string scene = platform::Utf8ToUtf16(m_options.scene);
    std::replace(scene.begin(), scene.end(), u'/', u'\\');
    const tessel7::LocaleID& locale = tessel7::LocaleID::GetLocaleIDByLCID(static_cast<int>(platform::locale::SystemLcid()));
    // Why a scene does not load is in the engine's trace, whose first lines are kept for the player to show.
    m_loadTrace.Start();
    const bool loaded = m_movie->Load(scene.c_str(), locale.code, false);
    const std::string trace = m_loadTrace.Stop();
    if (!loaded) {
      const std::string missing =
          SceneLookup(platform::deviceroot::Choose(m_options.root)).ExplainMissing(m_options.scene);
      std::fprintf(stderr, "tessel7-player: the scene %s did not load%s\n%s", m_options.scene.c_str(),
                   !missing.empty()       ? ": its file is not on the device"
                   : m_options.quiet      ? " (without --quiet the engine's trace says why)"
                   : !trace.empty()       ? "; the engine's trace of the load says why:"
                                          : "",
                   missing.empty() ? trace.c_str() : missing.c_str());
      return false;
    }
  }

  tessel7::Stage* stage = nullptr;
  if (tessel7::Platform* platform = m_movie->GetPlatform()) platform->CreateStage(&stage);
  m_stage.reset(stage ? stage : new tessel7::GLESStage());
  if (!m_stage->Initialize(m_window, m_options.profiling)) {
    std::fprintf(stderr, "tessel7-player: the stage could not set up EGL on the window\n");
    return false;
  }
  FitContextToWindow();
  // Headless, the window is still the screen's: shown once EGL has settled on no display, so the
  // native windows over it count as shown and the screen is composed as on the device.
  if (!m_options.windowed) window::Show(m_window, true);
  return true;
}

bool Player::FramesWanted() const {
  const long lastScreenshot = m_options.screenshots.empty() ? 0 : m_options.screenshots.rbegin()->first;
  // A frame is drawn after the last replayed event.
  const long lastReplayed = m_replay.LastFrame() + 1;
  return m_framesDrawn < std::max({m_options.frames, lastScreenshot, lastReplayed});
}

bool Player::Finished(uint32_t startTick) const {
  if (m_windowGone) return true;
  if (m_options.seconds > 0 && platform::TickCount() - startTick >= m_options.seconds * 1000) return true;
  if (m_options.frames > 0 && !FramesWanted()) return true;
  return false;
}

bool Player::ReadScreen(platform::egl::Frame* frame) const {
  // A shown window is on the screen with the native windows over it; a hidden one only has its frame.
  if (!platform::window::IsVisible(m_window)) return platform::egl::ReadLastFrame(m_window, frame);
  platform::egl::Frame drawn;
  if (!platform::egl::ReadLastFrame(m_window, &drawn)) return false;
  platform::egl::RawFramebuffer screen;
  platform::egl::ScreenFramebuffer(&screen);
  frame->width = screen.width;
  frame->height = screen.height;
  frame->rgba.resize(size_t(screen.width) * size_t(screen.height) * 4);
  const auto* pixels = static_cast<const uint16_t*>(screen.frame);
  for (size_t i = 0; i < size_t(screen.width) * size_t(screen.height); ++i) {
    const uint16_t p = pixels[i];
    uint8_t* out = &frame->rgba[i * 4];
    out[0] = static_cast<uint8_t>((p >> 11) << 3 | (p >> 13));
    out[1] = static_cast<uint8_t>((p >> 5 & 0x3F) << 2 | (p >> 9 & 0x3));
    out[2] = static_cast<uint8_t>((p & 0x1F) << 3 | (p >> 2 & 0x7));
    out[3] = 255;
  }
  return true;
}

void Player::OnFrameDrawn() {
  ++m_framesDrawn;
  const auto [first, last] = m_options.screenshots.equal_range(m_framesDrawn);
  if (first == last) return;
  platform::egl::Frame frame;
  const bool read = ReadScreen(&frame);
  for (auto screenshot = first; screenshot != last; ++screenshot) {
    std::string error = "no frame was presented";
    if (read && WriteScreenshot(frame, screenshot->second, &error)) {
      std::printf("tessel7-player: frame %ld written to %s\n", m_framesDrawn, screenshot->second.c_str());
      continue;
    }
    std::fprintf(stderr, "tessel7-player: screenshot of frame %ld: %s\n", m_framesDrawn, error.c_str());
    m_screenshotFailed = true;
  }
}

bool Player::Run() {
  namespace window = platform::window;
  const uint32_t startTick = platform::TickCount();
  m_replay.StartClock(startTick, FrameMilliseconds());
  bool stepsWanted = true;  // a new movie wants its first frame
  bool idleWork = true;
  uint32_t lastFrameTick = startTick;
  while (!Finished(startTick)) {
    window::Message message;
    // Replayed input is posted a batch at a time, each taken in before the next, so that the queue
    // holds one batch of it at most, and all of it that is due is in before the frame.
    do {
      PostDueReplayEvents();
      while (!m_windowGone && window::Peek(&message)) {
        if (message.message == window::msg::kQuit) {
          m_windowGone = true;
        } else if (message.message == tessel7::Movie::kUpdateRequestMessage &&
                   message.lParam == reinterpret_cast<intptr_t>(m_movie.get())) {
          stepsWanted = true;
        } else if (message.message == kWakeMessage && message.window == m_window) {
          m_wakePending = false;
          stepsWanted = true;
        } else if (message.message == kDisplayTurnedMessage && message.window == m_window) {
          m_turnPending = true;
          stepsWanted = true;
        } else {
          window::Dispatch(message);
          // Timers come after every other message and may keep coming: once a frame is due, it goes
          // first.
          if (message.message == window::msg::kTimer && platform::TickCount() - lastFrameTick >= FrameMilliseconds())
            break;
        }
      }
    } while (!m_windowGone && m_replay.HasDue(m_framesDrawn));
    if (m_windowGone) break;

    if (stepsWanted) {
      m_movie->ResetFrameRendered();
      if (m_options.profiling) m_profile.StepStarts();
      stepsWanted = m_movie->UpdateAndRender(m_stage.get(), &m_context);
      if (m_options.profiling) {
        m_profile.StepEnded(m_movie->IsFrameRendered());
        // The overlay of the next frame says what this one cost.
        if (m_movie->IsFrameRendered()) m_stage->SetAdditionMessage(Bstrlib::BString(platform::Utf8ToUtf16(
                                            "  " + m_profile.LastFrame()).c_str()));
      }
      if (m_movie->IsFrameRendered()) {
        lastFrameTick = platform::TickCount();
        OnFrameDrawn();
        idleWork = true;
        if (m_turnPending) FollowScreen();
      }
      // A turn waits for a frame, so the steps go on until one is drawn.
      stepsWanted = stepsWanted || m_turnPending;
    } else if (idleWork) {
      idleWork = m_movie->OnIdleProcessing();
    } else if (FramesWanted()) {
      // Stepped at once: a movie whose drawing is off posts no update request.
      m_movie->RequestUpdate();
      stepsWanted = true;
    } else {
      window::WaitForMessage(kLongestWaitMs);
    }
  }

  if (m_options.profiling && m_profile.Frames() > 0) std::printf("tessel7-player: %s\n", m_profile.Summary().c_str());
  bool ok = !m_screenshotFailed;
  for (const auto& [frame, file] : m_options.screenshots) {
    if (frame > m_framesDrawn) {
      std::fprintf(stderr, "tessel7-player: frame %ld for %s was never drawn\n", frame, file.c_str());
      ok = false;
    }
  }
  return ok;
}

void Player::FitContextToWindow() {
  platform::window::Rect client;
  platform::window::GetClientRect(m_window, &client);
  m_context.GetSurfaceRect()->width = client.Width();
  m_context.GetSurfaceRect()->height = client.Height();
}

void Player::FollowScreen() {
  namespace window = platform::window;
  m_turnPending = false;
  const int width = platform::process::GetMetric(platform::process::kScreenWidth);
  const int height = platform::process::GetMetric(platform::process::kScreenHeight);
  window::Move(m_window, 0, 0, width, height);
  auto* stage = dynamic_cast<tessel7::GLESStage*>(m_stage.get());
  if (stage && !stage->RecreateSurface())
    std::fprintf(stderr, "tessel7-player: the surface could not take the turned screen's size %dx%d\n", width, height);
  FitContextToWindow();
  m_movie->RequestUpdate();
}

void Player::HoldUntilClosed() {
  namespace window = platform::window;
  window::Message message;
  while (!m_windowGone) {
    window::WaitForMessage(kLongestWaitMs);
    while (!m_windowGone && window::Peek(&message)) {
      if (message.message == window::msg::kQuit)
        m_windowGone = true;
      else
        window::Dispatch(message);
    }
  }
}

void Player::Shutdown() {
  m_shuttingDown = true;
  m_wakeConnection.disconnect();
  platform::display::UnwatchOrientation(m_orientationWatch);
  m_orientationWatch = 0;
  if (m_movie) CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, m_movie->GetDispatcher());
  if (m_serviceHost) m_serviceHost->Disconnect();
  // The movie goes with everything its scripts left waiting for deletion.
  m_movie.reset();
  // The plug-ins go once the movie's script states and what they held, which may use their code,
  // are gone.
  m_serviceHost.reset();
  // Then the device programs they or the scenes started, which would otherwise outlive the player.
  platform::process::EndStartedPrograms();
  m_stage.reset();
  if (m_window) platform::window::Destroy(m_window);
  m_window = nullptr;
  for (platform::window::Handle shellWindow : m_shellWindows) platform::window::Destroy(shellWindow);
  m_shellWindows.clear();
  platform::shell::StopInputPanel();
  platform::shell::SetMenuChooser(nullptr);
  platform::shell::SetGestureHook(nullptr);
  if (m_engineStarted) tessel7Deinitialize();
  m_engineStarted = false;
  if (!m_options.quiet) Debug::OnTrace.DisconnectMember(this, &Player::OnTrace);
}

}  // namespace player
