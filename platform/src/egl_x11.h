// egl_x11.h - the X11 side of the EGL adapter (inside the platform library only).
// When DISPLAY is set and a window is shown, its surface is a real X window on one process-wide
// connection, sized like the window's client area and mapped while the window is shown.
// Its input reaches the platform window as posted messages (see X11Input.h): a thread of the
// platform reads the connection, so whoever pumps the window's queue gets them with no more ado.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/window.h"

namespace platform::egl::x11 {

// An X window standing for a platform window, and what was last made of the platform window's
// size and visibility.
struct NativeWindow {
  unsigned long id = 0;
  unsigned long colormap = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool mapped = false;
};

// The X11 EGL display on the process's connection, opened on first use. EGL_NO_DISPLAY when no X
// server answers at DISPLAY (said once on the debug output).
EGLDisplay GetDisplay();

// How well a window surface of the config shows on this server. A config fits when it names a
// true-colour visual the server has, with the config's red, green and blue sizes; it fits best
// when its colour buffer is also as large as the window's pixels, so that Mesa hands the server
// its pixels as they are (a packed 24-bit buffer shown in a 32-bit window comes out garbled).
enum class WindowFit { kNone, kSameChannels, kSamePixels };
WindowFit FitForWindows(EGLDisplay display, EGLConfig config);

// Makes an X window on exactly the config's visual (see FitForWindows) at the window's position and
// client size, mapped when the window is shown, and the EGL window surface on it. EGL_NO_SURFACE on
// failure (the X window is then gone again).
EGLSurface CreateWindowSurface(EGLDisplay display, EGLConfig config, window::Handle window,
                               const EGLint* attributes, NativeWindow* native);

// Brings the X window to the platform window's current client size and visibility, and puts the
// shown native windows inside it over the frame just swapped in.
void Follow(NativeWindow* native, window::Handle window);

void DestroyWindow(NativeWindow* native);

}  // namespace platform::egl::x11
