// XWindowByName.cpp - a depth-first search of the X window tree by name; see XWindowByName.h.
#include "support/XWindowByName.h"

#include <X11/Xutil.h>

#include <cstring>

namespace t7test {

::Window XWindowByName(::Display* x, ::Window parent, const char* name) {
  ::Window root = 0, up = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(x, parent, &root, &up, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* own = nullptr;
    if (XFetchName(x, children[i], &own) && own) {
      if (std::strcmp(own, name) == 0) found = children[i];
      XFree(own);
    }
    if (!found) found = XWindowByName(x, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace t7test
