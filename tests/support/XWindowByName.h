// XWindowByName.h - finds an X window by its name, for tests that read a window back through X.
// Searched down the whole tree below the root, as a window manager may have put the window into
// a frame of its own.
#pragma once

#include <X11/Xlib.h>

namespace t7test {

// The first window named `name` below `parent`; 0 when there is none.
::Window XWindowByName(::Display* x, ::Window parent, const char* name);

}  // namespace t7test
