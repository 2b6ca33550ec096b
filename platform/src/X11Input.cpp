// X11Input.cpp - the translation of X pointer, key and close events into window messages.
#include "X11Input.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "platform/clock.h"

namespace platform::egl::x11 {
namespace {

// Turns one X event at a time into zero or more window messages. Translate stamps the event
// through TimeOf, then picks the messages by event type; key symbols go through VirtualKey for the
// key messages and through Character for the typed text. Two things outlast a call: the offset
// between the server's clock and the platform tick, and the set of keys held down. Both depend on
// events being passed in the order they arrived.
constexpr uintptr_t kButtonDown = 1;  // wParam of pointer messages while button 1 is down
constexpr uint32_t kKeyWasDown = 1u << 30;
constexpr uint32_t kKeyReleased = 1u << 31;

// x and y as two 16-bit words of one 32-bit value.
intptr_t PackPoint(int x, int y) {
  // The casts to unsigned come first so that a negative coordinate keeps its low 16 bits and
  // cannot spill into the other word: x = -1, y = 2 gives 0x0002FFFF.
  return static_cast<intptr_t>((uint32_t(x) & 0xFFFFu) | (uint32_t(y) & 0xFFFFu) << 16);
}

// The phone's virtual-key code of a key symbol without modifiers; 0 for keys it has no code for.
uint32_t VirtualKey(KeySym base) {
  // Both cases of a letter give the code of the capital, so XK_a and XK_A are both 0x41. Function
  // keys count up from 0x70, so XK_F5 gives 0x74.
  if (base >= XK_a && base <= XK_z) return static_cast<uint32_t>(base - XK_a) + 'A';
  if (base >= XK_A && base <= XK_Z) return static_cast<uint32_t>(base);
  if (base >= XK_0 && base <= XK_9) return static_cast<uint32_t>(base);
  if (base >= XK_F1 && base <= XK_F12) return static_cast<uint32_t>(base - XK_F1) + 0x70;
  switch (base) {
    case XK_Left:
    case XK_KP_Left: return 0x25;
    case XK_Up:
    case XK_KP_Up: return 0x26;
    case XK_Right:
    case XK_KP_Right: return 0x27;
    case XK_Down:
    case XK_KP_Down: return 0x28;
    case XK_Return:
    case XK_KP_Enter: return 0x0D;
    case XK_Escape:
    case XF86XK_Back: return 0x1B;
    case XK_BackSpace: return 0x08;
    case XK_Tab: return 0x09;
    case XK_space: return 0x20;
    default: return 0;
  }
}

// The character a key symbol types; 0 for none.
char32_t Character(KeySym typed) {
  if ((typed >= 0x20 && typed <= 0x7E) || (typed >= 0xA0 && typed <= 0xFF)) return static_cast<char32_t>(typed);
  // Symbols for any other Unicode character are the code point plus 0x01000000 (surrogates are no
  // characters).
  if (typed >= 0x01000100 && typed <= 0x0110FFFF) {
    // For example 0x010020AC gives U+20AC.
    const auto character = static_cast<char32_t>(typed - 0x01000000);
    return character >= 0xD800 && character <= 0xDFFF ? 0 : character;
  }
  if (typed >= XK_KP_0 && typed <= XK_KP_9) return static_cast<char32_t>(typed - XK_KP_0) + U'0';
  switch (typed) {
    case XK_Return:
    case XK_KP_Enter: return U'\r';
    case XK_Escape: return 0x1B;
    case XK_BackSpace: return 0x08;
    case XK_Tab: return U'\t';
    default: return 0;
  }
}

}  // namespace

X11Input::X11Input(Atom protocols, Atom deleteWindow) : m_protocols(protocols), m_deleteWindow(deleteWindow) {}

uint32_t X11Input::TimeOf(const XEvent& event) {
  Time server = CurrentTime;
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease: server = event.xbutton.time; break;
    case MotionNotify: server = event.xmotion.time; break;
    case KeyPress:
    case KeyRelease: server = event.xkey.time; break;
    default: break;
  }
  // Another client's XSendEvent sets the time it likes (usually none).
  if (server == CurrentTime || event.xany.send_event) return TickCount();
  const auto serverTick = static_cast<uint32_t>(server);
  // The subtraction and the later addition wrap modulo 2^32, so a server clock ahead of the
  // platform tick works too. With server time 1000 at tick 5000 the offset is 4000; an event
  // stamped 1020 then gets 5020, even if it is read at tick 5100.
  if (!m_serverOffset) m_serverOffset = TickCount() - serverTick;
  return serverTick + *m_serverOffset;
}

std::vector<window::Message> X11Input::Translate(const XEvent& event, KeySym base, KeySym typed) {
  std::vector<window::Message> out;
  const uint32_t time = TimeOf(event);
  const auto add = [&out, time](uint32_t message, uintptr_t wParam, intptr_t lParam) {
    out.push_back({nullptr, message, wParam, lParam, time});
  };
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& button = event.xbutton;
      if (button.button != Button1) break;
      if (event.type == ButtonPress)
        add(window::msg::kLButtonDown, kButtonDown, PackPoint(button.x, button.y));
      else
        add(window::msg::kLButtonUp, 0, PackPoint(button.x, button.y));
      break;
    }
    case MotionNotify:
      if (event.xmotion.state & Button1Mask)
        add(window::msg::kMouseMove, kButtonDown, PackPoint(event.xmotion.x, event.xmotion.y));
      break;
    case KeyPress:
    case KeyRelease: {
      const XKeyEvent& key = event.xkey;
      const bool press = event.type == KeyPress;
      // Inserting a key code that is already in the set fails, which marks the press as a repeat;
      // a release takes the code out, so the next press counts as new. This runs before the
      // virtual key is looked up, so keys without a code are tracked too.
      const bool wasDown = press ? !m_keysDown.insert(key.keycode).second : m_keysDown.erase(key.keycode) > 0;
      const uint32_t scanCode = key.keycode >= 8 ? (key.keycode - 8) & 0xFF : 0;
      // X key codes start at 8, hence the shift of the scan code. Key code 38 has scan code 0x1E:
      // a first press gives 0x001E0001, a repeat 0x401E0001 and a release 0xC01E0001.
      const auto lParam = static_cast<intptr_t>(1u | scanCode << 16 | (wasDown || !press ? kKeyWasDown : 0) |
                                                (press ? 0 : kKeyReleased));
      if (const uint32_t code = VirtualKey(base))
        add(press ? window::msg::kKeyDown : window::msg::kKeyUp, code, lParam);
      const char32_t character = press && !(key.state & ControlMask) ? Character(typed) : 0;
      if (character >= 0x10000) {
        // A character beyond 16 bits goes out as two messages, high surrogate first. U+1F600
        // leaves 0xF600 after the subtraction, which gives 0xD83D and then 0xDE00.
        add(window::msg::kChar, 0xD800 + ((character - 0x10000) >> 10), lParam);
        add(window::msg::kChar, 0xDC00 + ((character - 0x10000) & 0x3FF), lParam);
      } else if (character) {
        add(window::msg::kChar, character, lParam);
      }
      break;
    }
    case ClientMessage: {
      const XClientMessageEvent& client = event.xclient;
      // The atom is read from the 32-bit form of the data, so the format is checked before data.l
      // is looked at.
      if (client.message_type == m_protocols && client.format == 32 &&
          static_cast<Atom>(client.data.l[0]) == m_deleteWindow)
        add(window::msg::kClose, 0, 0);
      break;
    }
    default: break;
  }
  return out;
}

}  // namespace platform::egl::x11
