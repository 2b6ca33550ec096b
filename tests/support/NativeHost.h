// NativeHost.h - the windows a host shell gives native windows inside the scene, for tests: a
// shown host window at the screen's origin (the foreground window) whose procedure forwards what
// edit controls tell it (kCommand as 0xBD11, kCtlColorEdit as 0xBD33) to the control, the shell's
// "HHTaskBar" and "DesktopExplorerWindow" windows, the input panel and a menu bar of the host.
// Everything is destroyed again, the foreground cleared and the input panel stopped, at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace t7test {

// What a host window's procedure does with what an edit control tells it: a change notification
// (kCommand) is sent on to the control as 0xBD11, a colour request (kCtlColorEdit) as 0xBD33, and
// `result` is the control's answer; false, for the procedure to answer itself, for anything else.
bool ForwardToControl(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);

class NativeHost {
 public:
  NativeHost(int width, int height);
  ~NativeHost();
  NativeHost(const NativeHost&) = delete;
  NativeHost& operator=(const NativeHost&) = delete;

  platform::window::Handle Window() const { return m_host; }
  platform::window::Handle TaskBar() const { return m_taskBar; }
  // Messages the host's procedure received, apart from the forwarded ones.
  static std::vector<platform::window::Message>& Received();

 private:
  platform::window::Handle m_host = nullptr;
  platform::window::Handle m_taskBar = nullptr;
  platform::window::Handle m_desktop = nullptr;
};

}  // namespace t7test
