// X11Input.h - X input events turned into the phone's window messages (inside the platform library).
// The pointer is the touch screen: button 1 presses and releases are kLButtonDown / kLButtonUp and
// moves with button 1 held are kMouseMove, lParam x | y << 16 in the window's client coordinates
// (each a 16-bit word, so a point left of or above the window keeps its sign in the word) and
// wParam 1 while the button is down (0 on the release). Other buttons and moves without button 1
// make nothing. Keys are kKeyDown / kKeyUp with the phone's virtual-key codes (wParam), followed on
// a press by one kChar per UTF-16 unit of what the key types (none while Control is held); lParam
// as the phone has it: repeat count 1, the scan code in bits 16-23, bit 30 when the key was down
// before (an auto-repeat, and every release) and bit 31 on a release. A window manager's close
// request is kClose. Each message carries the time of its event: the X server's time stamp carried
// onto the platform tick (the two clocks are set side by side at the first stamped event, so the
// spacing of the events is the server's however late they are read), or the tick of the
// translation for an event without a stamp of the server's (a close request, or one another client
// sent). The translation knows nothing of windows or connections: the caller posts what comes out
// to the platform window of the event's X window, with its time.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <set>
#include <vector>

#include "platform/window.h"

namespace platform::egl::x11 {

class X11Input {
 public:
  // The atoms of the close request ("WM_PROTOCOLS" carrying "WM_DELETE_WINDOW") on the connection.
  X11Input(Atom protocols, Atom deleteWindow);

  // The messages one event makes (their window left null). For key events, `base` is the key's
  // symbol without modifiers (first group, first level), which picks the virtual key, and `typed`
  // the symbol with the modifiers held, which gives the characters; both are ignored otherwise.
  // A press of a key that is down already is an auto-repeat.
  std::vector<window::Message> Translate(const XEvent& event, KeySym base, KeySym typed);

 private:
  // The platform tick at which the event happened.
  uint32_t TimeOf(const XEvent& event);

  // The platform tick less the server's time, from the first event the server stamped.
  std::optional<uint32_t> m_serverOffset;
  Atom m_protocols;
  Atom m_deleteWindow;
  std::set<unsigned> m_keysDown;  // key codes pressed and not yet released
};

}  // namespace platform::egl::x11
