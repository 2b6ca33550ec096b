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

// Makes an X window with the config's visual at the window's position and client size, mapped when
// the window is shown, and the EGL window surface on it. EGL_NO_SURFACE on failure (the X window is
// then gone again).
EGLSurface CreateWindowSurface(EGLDisplay display, EGLConfig config, window::Handle window,
                               const EGLint* attributes, NativeWindow* native);

// Brings the X window to the platform window's current client size and visibility.
void Follow(NativeWindow* native, window::Handle window);

void DestroyWindow(NativeWindow* native);

}  // namespace platform::egl::x11
