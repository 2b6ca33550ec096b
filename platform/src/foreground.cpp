// foreground.cpp - the foreground window of the process: the window last brought to the front.
#include <atomic>

#include "platform/window.h"

namespace platform::window {
namespace {

std::atomic<Handle> g_foreground{nullptr};

}  // namespace

bool SetForegroundWindow(Handle window) {
  if (!IsWindow(window)) return false;
  Show(window, true);
  SetFocus(window);
  g_foreground = window;
  return true;
}

Handle GetForegroundWindow() {
  const Handle window = g_foreground.load();
  return IsWindow(window) ? window : nullptr;
}

}  // namespace platform::window
