// NativeHost.cpp - the host, shell and input-panel windows of native-window tests.
#include "support/NativeHost.h"

#include "platform/shell.h"

namespace t7test {
namespace {

namespace window = platform::window;

// Sets up a host window with shell windows around it and logs what they are told. All three window
// classes share one procedure: it offers each message to ForwardToControl first, and what that
// declines is logged and then given to the default procedure. The log is a single static vector,
// so hosts alive together share it and it outlives them.
constexpr uint32_t kForwardedCommand = 0xBD11;
constexpr uint32_t kForwardedColour = 0xBD33;

intptr_t HostProcedure(window::Handle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (intptr_t result = 0; ForwardToControl(message, wParam, lParam, result)) return result;
  NativeHost::Received().push_back({hwnd, message, wParam, lParam, 0});
  return window::DefaultProcedure(hwnd, message, wParam, lParam);
}

}  // namespace

bool ForwardToControl(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  const auto control = reinterpret_cast<window::Handle>(lParam);
  // A command that comes from a menu carries no control handle, so a zero lParam is left to the
  // caller.
  if (control == nullptr) return false;
  if (message == window::msg::kCommand)
    result = window::Send(control, kForwardedCommand, wParam, lParam);
  else if (message == window::msg::kCtlColorEdit)
    result = window::Send(control, kForwardedColour, wParam, lParam);
  else
    return false;
  return true;
}

std::vector<window::Message>& NativeHost::Received() {
  static std::vector<window::Message> received;
  return received;
}

NativeHost::NativeHost(int width, int height) {
  // Cleared before the windows exist, so messages sent while they are created stay in the log.
  Received().clear();
  for (const char16_t* name : {u"NativeHostWindow", u"HHTaskBar", u"DesktopExplorerWindow"})
    window::RegisterClass({name, &HostProcedure, 0});
  m_host = window::Create(u"NativeHostWindow", u"", window::kStyleVisible, 0, 0, width, height, nullptr, nullptr);
  m_taskBar = window::Create(u"HHTaskBar", u"", window::kStyleVisible, 0, 0, width, 26, nullptr, nullptr);
  m_desktop = window::Create(u"DesktopExplorerWindow", u"", 0, 0, 0, width, height, nullptr, nullptr);
  window::SetForeground(m_host);
  platform::shell::StartInputPanel();
  platform::shell::CreateMenuBar(m_host);
}

NativeHost::~NativeHost() {
  platform::shell::StopInputPanel();
  // The foreground is cleared first so that it doesn't name a destroyed window.
  window::SetForeground(nullptr);
  for (window::Handle w : {m_host, m_taskBar, m_desktop}) window::Destroy(w);
}

}  // namespace t7test
