// LoggerMain.cpp - the battery logger's start, loop and end.
#include "LoggerMain.h"

#include "LoggerState.h"
#include "PanelDialog.h"
#include "PanelOnScreen.h"
#include "Resources.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace battery {
namespace {

namespace window = platform::window;

// Runs the program from start to end: LoggerMain opens the mutex, the main window and the panel,
// pumps messages until the quit message, then tears everything down. The handles live in the
// shared State(), so CloseLogger can also clean up after a start that stopped half-way. One string
// names both the mutex and the window class.
constexpr char16_t kClassName[] = u"Voltery";
constexpr uint32_t kSecondLookMs = 500;

// A second instance: the first's window comes to the front (looked for twice, half a second
// apart, in case the first is still making it).
void BringFirstForward(const std::u16string& title) {
  window::Handle first = window::Find(kClassName, title);
  if (!first) {
    platform::Sleep(kSecondLookMs);
    first = window::Find(kClassName, title);
  }
  if (first) window::BringToFront(first);
}

}  // namespace

intptr_t CreateMainMenuBar(window::Handle mainWindow) {
  if (!platform::shell::CreateMenuBar(mainWindow, MainMenuBar())) return -1;
  // The string's text is not used here; only whether it loads decides the answer.
  return LoadString(kStringLog) ? 0 : -1;
}

intptr_t MainWndProc(window::Handle mainWindow, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case window::msg::kCreate:
      return CreateMainMenuBar(mainWindow);
    case window::msg::kDestroy:
      window::PostQuit(0);
      return 0;
  }
  return window::DefaultProcedure(mainWindow, message, wParam, lParam);
}

bool OpenLogger(int showState) {
  const auto title = LoadString(kStringTitle);
  if (!title) return false;
  LoggerState& state = State();
  // Kept in the state, not in a local, so the name stays taken until CloseLogger resets the state.
  state.mutex = std::make_unique<platform::NamedMutex>(kClassName);
  if (state.mutex->AlreadyExisted()) {
    BringFirstForward(*title);
    return false;
  }
  window::RegisterClass({kClassName, &MainWndProc, 0, kIconLogger, platform::gdi::Rgb(255, 255, 255)});
  state.mainWindow = window::Create(kClassName, *title, 0, 0, 0, platform::process::GetMetric(platform::process::kScreenWidth),
                                    platform::process::GetMetric(platform::process::kScreenHeight), nullptr, nullptr);
  if (!state.mainWindow) return false;
  window::Show(state.mainWindow, showState != 0);

  // Any type other than exactly "PocketPC" gets the two-column panel. DrawControls makes the same
  // choice, so the two must change together.
  const uint32_t panelId = platform::process::PlatformType() == u"PocketPC" ? kPanelPocketPc : kPanelTwoColumns;
  state.panel = window::CreateDialog(*PanelTemplate(panelId), &PanelDialogProc, 0, state.mainWindow);
  if (!state.panel) return false;
  window::Show(state.panel, true);
  window::Update(state.panel);
  return true;
}

void HandleLoggerMessage(const window::Message& message) {
  // A message the dialog handling took is already dealt with; dispatching it too would deliver it
  // twice.
  if (!window::IsDialogMessage(State().panel, message)) window::Dispatch(message);
}

void CloseLogger() {
  LoggerState& state = State();
  // The test covers a start that failed before the panel was made and a panel already destroyed by
  // Quit or Back.
  if (window::IsWindow(state.panel)) window::Destroy(state.panel);
  if (window::IsWindow(state.mainWindow)) window::Destroy(state.mainWindow);
  window::UnregisterClass(kClassName);
  // Comes last because the handles are read above; it drops the mutex and closes an open log file.
  state = LoggerState();
}

int LoggerMain(int showState) {
  if (OpenLogger(showState)) {
    // On a desktop the panel is shown in an X window, whose pointer and keys work its soft keys.
    PanelOnScreen screen;
    // The screen lives only in this block, so its EGL objects are released before CloseLogger
    // destroys the window they draw into. When Open fails, HandleInput answers false and Redraw
    // returns at once.
    screen.Open(State().mainWindow, State().panel);
    window::Message message;
    while (window::Get(&message)) {
      if (!screen.HandleInput(message)) HandleLoggerMessage(message);
      screen.Redraw();
    }
  }
  CloseLogger();
  return 0;
}

}  // namespace battery
