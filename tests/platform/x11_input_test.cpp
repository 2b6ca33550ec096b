// Tests of X input as window messages: the translation of X events, case by case without a server,
// and, under a private Xvfb, events sent to a shown window's X window arriving in the window's
// queue, its keys in the queue of the shown window inside it that has the focus.

// GoogleTest comes before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "X11Input.h"

#include <X11/XF86keysym.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "support/HeadlessGL.h"
#include "support/ScopedVirtualClock.h"
#include "support/XWindowByName.h"
#include "support/XvfbServer.h"

namespace msg = platform::window::msg;
using platform::egl::x11::X11Input;

namespace {

// The translation tests need only distinct numbers for atoms, since no server interns them: the
// first two go to the X11Input constructor and to Client, while kTakeFocus stands for a protocol
// the translator was not told about.
constexpr Atom kProtocols = 301;
constexpr Atom kDeleteWindow = 302;
constexpr Atom kTakeFocus = 303;
constexpr unsigned kKeycodeA = 38;  // scan code 30
// The low word is a repeat count of 1 and the scan code starts at bit 16, so this is 0x001E0001.
constexpr intptr_t kPressA = 1 | 30 << 16;
// A release adds bit 30, the key was down before, and bit 31, the key is going up. Shifting an
// unsigned 1 keeps the value positive where intptr_t has 64 bits: 0xC01E0001, with no sign bits
// above it.
constexpr intptr_t kReleaseA = kPressA | 1 << 30 | intptr_t(1u << 31);

// The part of a message that the tests compare as a whole; window and time are left out because
// they are checked apart.
struct Out {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Out& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};
// GoogleTest finds this by argument-dependent lookup when a comparison fails; hex keeps the two
// packed halves of an lParam readable.
void PrintTo(const Out& out, std::ostream* os) {
  *os << std::hex << "{0x" << out.message << ", 0x" << out.wParam << ", 0x" << out.lParam << "}";
}

// The event starts zeroed, so fields not set here read as zero: no modifier state, not sent by a
// client, and a time equal to CurrentTime.
XEvent Button(int type, unsigned button, int x, int y) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.button = button;
  event.xbutton.x = x;
  event.xbutton.y = y;
  return event;
}
// A motion event names no button; the state mask alone tells which buttons are held during the
// move.
XEvent Motion(unsigned state, int x, int y) {
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.state = state;
  event.xmotion.x = x;
  event.xmotion.y = y;
  return event;
}
XEvent Key(int type, unsigned keycode, unsigned state = 0) {
  XEvent event{};
  event.xkey.type = type;
  event.xkey.keycode = keycode;
  event.xkey.state = state;
  return event;
}
// Format 32 means that the data is read as longs, and the first of them carries the protocol atom.
XEvent Client(Atom type, Atom protocol) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(protocol);
  return event;
}

// Runs the event through the translator and strips each message down to an Out. `base` is the
// key's symbol without modifiers and `typed` the one with them: for shift and A they are XK_a and
// XK_A. Events other than keys leave both at NoSymbol.
std::vector<Out> Translate(X11Input& input, const XEvent& event, KeySym base = NoSymbol, KeySym typed = NoSymbol) {
  std::vector<Out> out;
  for (const auto& m : input.Translate(event, base, typed)) {
    // The translator does not choose a window; the message leaves it with none.
    EXPECT_EQ(m.window, nullptr);
    out.push_back({m.message, m.wParam, m.lParam});
  }
  return out;
}

}  // namespace

TEST(X11InputTranslation, EachEventMakesTheMessagesOfThePhone) {
  // lParam of a point, and of a key press by its scan code (the X key code less 8).
  const auto at = [](int x, int y) { return intptr_t(x | y << 16); };
  // The argument is already less 8: the left arrow's keycode 113 is written scan(105), giving
  // 0x00690001.
  const auto scan = [](int code) { return intptr_t(1 | code << 16); };
  // Coordinates are packed as 16-bit halves, so the point (-3, -2) is spelled out as 0xFFFEFFFD.
  // The helper `at` cannot make it: the sign bits of x would fill the upper half and hide y.
  const struct {
    const char* what;
    XEvent event;
    // The key message follows `base` and the character follows `typed`: shift and 1 give a key
    // down of '1' but a character of '!'.
    KeySym base, typed;
    // A character beyond 16 bits comes as a surrogate pair with one lParam. Symbol 0x0101F600 is
    // U+1F600; less 0x10000 that leaves 0xF600, whose upper ten bits 0x3D give 0xD83D and lower
    // ten 0x200 give 0xDE00.
    std::vector<Out> expected;
  } cases[] = {
      // clang-format off
      {"button 1 pressed", Button(ButtonPress, Button1, 10, 20), 0, 0, {{msg::kLButtonDown, 1, at(10, 20)}}},
      {"button 1 released", Button(ButtonRelease, Button1, 10, 20), 0, 0, {{msg::kLButtonUp, 0, at(10, 20)}}},
      {"released left of and above the window", Button(ButtonRelease, Button1, -3, -2), 0, 0,
       {{msg::kLButtonUp, 0, 0xFFFEFFFD}}},
      {"the far corner of a large window", Button(ButtonPress, Button1, 479, 639), 0, 0,
       {{msg::kLButtonDown, 1, at(479, 639)}}},
      {"button 3", Button(ButtonPress, Button3, 1, 1), 0, 0, {}},
      {"the wheel", Button(ButtonPress, Button4, 1, 1), 0, 0, {}},
      {"a move with button 1 down", Motion(Button1Mask, 5, 7), 0, 0, {{msg::kMouseMove, 1, at(5, 7)}}},
      {"a move with no button", Motion(0, 5, 7), 0, 0, {}},
      {"a move with button 2 only", Motion(Button2Mask, 5, 7), 0, 0, {}},
      {"left arrow", Key(KeyPress, 113), XK_Left, XK_Left, {{msg::kKeyDown, 0x25, scan(105)}}},
      {"up arrow", Key(KeyPress, 111), XK_Up, XK_Up, {{msg::kKeyDown, 0x26, scan(103)}}},
      {"right arrow", Key(KeyPress, 114), XK_Right, XK_Right, {{msg::kKeyDown, 0x27, scan(106)}}},
      {"down arrow of the keypad", Key(KeyPress, 88), XK_KP_Down, XK_KP_Down, {{msg::kKeyDown, 0x28, scan(80)}}},
      {"enter", Key(KeyPress, 36), XK_Return, XK_Return,
       {{msg::kKeyDown, 0x0D, scan(28)}, {msg::kChar, '\r', scan(28)}}},
      {"escape", Key(KeyPress, 9), XK_Escape, XK_Escape,
       {{msg::kKeyDown, 0x1B, scan(1)}, {msg::kChar, 0x1B, scan(1)}}},
      {"back", Key(KeyPress, 166), XF86XK_Back, XF86XK_Back, {{msg::kKeyDown, 0x1B, scan(158)}}},
      {"backspace", Key(KeyPress, 22), XK_BackSpace, XK_BackSpace,
       {{msg::kKeyDown, 0x08, scan(14)}, {msg::kChar, 0x08, scan(14)}}},
      {"a letter", Key(KeyPress, kKeycodeA), XK_a, XK_a, {{msg::kKeyDown, 'A', kPressA}, {msg::kChar, 'a', kPressA}}},
      {"a capital", Key(KeyPress, kKeycodeA, ShiftMask), XK_a, XK_A,
       {{msg::kKeyDown, 'A', kPressA}, {msg::kChar, 'A', kPressA}}},
      {"a digit", Key(KeyPress, 10), XK_1, XK_1, {{msg::kKeyDown, '1', scan(2)}, {msg::kChar, '1', scan(2)}}},
      {"the digit's shifted sign", Key(KeyPress, 10, ShiftMask), XK_1, XK_exclam,
       {{msg::kKeyDown, '1', scan(2)}, {msg::kChar, '!', scan(2)}}},
      {"a letter with control types nothing", Key(KeyPress, 54, ControlMask), XK_c, XK_c,
       {{msg::kKeyDown, 'C', scan(46)}}},
      {"a soft key", Key(KeyPress, 67), XK_F1, XK_F1, {{msg::kKeyDown, 0x70, scan(59)}}},
      {"a key the phone has no code for types its character", Key(KeyPress, 47), XK_eacute, XK_eacute,
       {{msg::kChar, 0xE9, scan(39)}}},
      {"a character beyond 16 bits as two units", Key(KeyPress, 200), 0x0101F600, 0x0101F600,
       {{msg::kChar, 0xD83D, scan(192)}, {msg::kChar, 0xDE00, scan(192)}}},
      {"a modifier alone", Key(KeyPress, 50), XK_Shift_L, XK_Shift_L, {}},
      {"a letter released", Key(KeyRelease, kKeycodeA), XK_a, XK_a, {{msg::kKeyUp, 'A', kReleaseA}}},
      {"the window manager's close", Client(kProtocols, kDeleteWindow), 0, 0, {{msg::kClose, 0, 0}}},
      {"another protocol", Client(kProtocols, kTakeFocus), 0, 0, {}},
      {"a message of another type", Client(kTakeFocus, kDeleteWindow), 0, 0, {}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new translator for each case, because it remembers held keys: "a letter" and "a capital"
    // both press keycode 38 with no release between them, and a shared one would mark the second
    // as a repeat.
    X11Input input(kProtocols, kDeleteWindow);
    EXPECT_EQ(Translate(input, c.event, c.base, c.typed), c.expected);
  }
}

TEST(X11InputTranslation, APressOfAKeyHeldDownIsARepeat) {
  X11Input input(kProtocols, kDeleteWindow);
  // Bit 30 without bit 31: the key was down already and is still down, 0x401E0001.
  constexpr intptr_t kRepeatA = kPressA | 1 << 30;
  const XEvent press = Key(KeyPress, kKeycodeA), release = Key(KeyRelease, kKeycodeA);
  EXPECT_EQ(Translate(input, press, XK_a, XK_a),
            (std::vector<Out>{{msg::kKeyDown, 'A', kPressA}, {msg::kChar, 'a', kPressA}}));
  // The same event again, with no release between, is a repeat; the character carries the repeat
  // bit as well as the key message.
  EXPECT_EQ(Translate(input, press, XK_a, XK_a),
            (std::vector<Out>{{msg::kKeyDown, 'A', kRepeatA}, {msg::kChar, 'a', kRepeatA}}));
  // Another key between does not end the repeat of the first.
  EXPECT_EQ(Translate(input, Key(KeyPress, 56), XK_b, XK_b)[0].lParam, 1 | 48 << 16);
  EXPECT_EQ(Translate(input, press, XK_a, XK_a)[0].lParam, kRepeatA);
  EXPECT_EQ(Translate(input, release, XK_a, XK_a), (std::vector<Out>{{msg::kKeyUp, 'A', kReleaseA}}));
  // The release has cleared the held state, so this press counts as a first one again.
  EXPECT_EQ(Translate(input, press, XK_a, XK_a)[0].lParam, kPressA);
}

// A message's time is its event's: the server's stamps keep their spacing on the platform tick
// however late they are read; an event another client sent, or one without a stamp, takes the tick
// of its reading.
TEST(X11InputTranslation, EachMessageCarriesTheTimeOfItsEvent) {
  // With a virtual clock the tick moves only by Advance, so the times below can be exact.
  t7test::ScopedVirtualClock clock(5000);
  X11Input input(kProtocols, kDeleteWindow);
  // Stamps a copy of the event, translates it and returns the time of its messages. The calls
  // share one translator and their order matters: the first stamp ties the server's clock to the
  // tick, and later ones are measured from it.
  const auto timeOf = [&input](XEvent event, Time server, bool sent = false) {
    event.xany.send_event = sent;
    if (event.type == MotionNotify)
      event.xmotion.time = server;
    else if (event.type == KeyPress || event.type == KeyRelease)
      event.xkey.time = server;
    else
      event.xbutton.time = server;
    const std::vector<platform::window::Message> messages = input.Translate(event, XK_a, XK_a);
    EXPECT_FALSE(messages.empty());
    // One event can make several messages, such as a key down and its character, and they must
    // agree on the time.
    for (const auto& m : messages) EXPECT_EQ(m.time, messages[0].time);
    // EXPECT_FALSE does not stop the lambda, so an empty result must not be indexed.
    return messages.empty() ? 0u : messages[0].time;
  };
  // The first stamp fixes the relation: server time 0xFFFFFF00 is tick 5000.
  EXPECT_EQ(timeOf(Button(ButtonPress, Button1, 1, 2), 0xFFFFFF00), 5000u);
  clock.Advance(900);  // read late
  // The stamp is 0x28, or 40, past the first, hence 5040 although the tick already stands at 5900.
  EXPECT_EQ(timeOf(Motion(Button1Mask, 1, 40), 0xFFFFFF28), 5040u);
  EXPECT_EQ(timeOf(Key(KeyPress, kKeycodeA), 0xFFFFFF30), 5048u);
  // From 0xFFFFFF00 to 0x10 is 0x110, or 272, when counted modulo 2^32, hence 5272.
  EXPECT_EQ(timeOf(Button(ButtonRelease, Button1, 1, 80), 0x10), 5272u) << "across the server's wrap";
  // By its stamp this would be 5288; the send_event flag makes the translator ignore it.
  EXPECT_EQ(timeOf(Button(ButtonPress, Button1, 1, 2), 0x20, true), 5900u) << "sent by a client";
  // CurrentTime is zero and means no stamp; taken as a server time it would give 5256.
  EXPECT_EQ(timeOf(Key(KeyRelease, kKeycodeA), CurrentTime), 5900u);
  // A client message has no time field at all.
  EXPECT_EQ(input.Translate(Client(kProtocols, kDeleteWindow), NoSymbol, NoSymbol).at(0).time, 5900u);
}

namespace {

// A shown window drawn into a real X window, and a second connection that sends it events.
class X11InputLive : public ::testing::Test {
 protected:
  void SetUp() override {
    const t7test::XvfbServer& server = t7test::XvfbServer::ForThisProcess();
    // A skip or a failed assertion returns from here and the test body does not run, but TearDown
    // still does, so it must cope with members that are still null.
    if (!server.Running()) GTEST_SKIP() << server.Failure();
    m_sender = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(m_sender, nullptr) << "Xvfb at " << server.Display() << " does not answer";
    platform::window::RegisterClass({kClass, platform::window::DefaultProcedure, 0});
    m_window =
        platform::window::Create(kClass, kTitle, platform::window::kStyleVisible, 0, 0, 64, 48, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    m_gl = std::make_unique<t7test::HeadlessGL>(m_window);
    // The X window is looked up by its name, so this text must stay equal to kTitle.
    m_target = t7test::XWindowByName(m_sender, DefaultRootWindow(m_sender), "x11 input test");
    ASSERT_NE(m_target, 0u) << "no X window is named after the platform window";
  }
  // Takes down in reverse order of SetUp: the GL object was built on the window and goes before
  // it.
  void TearDown() override {
    m_gl.reset();
    if (m_window) platform::window::Destroy(m_window);
    if (m_sender) XCloseDisplay(m_sender);
  }

  // Takes the event by value, so a caller can send the same one again. The request may wait in
  // Xlib's buffer until XFlush.
  void Send(XEvent event, long mask) {
    event.xany.window = m_target;
    event.xany.display = m_sender;
    // The mask selects the receivers: only clients that asked for such events on this window get
    // them, and with False nothing passes on to its ancestors.
    XSendEvent(m_sender, m_target, False, mask, &event);
  }

  // The messages that reach the queue until `count` of them (paint requests aside) came, or the
  // queue stays quiet for five seconds; the window each was posted to goes into `windows` when
  // given, else it must be the platform window.
  std::vector<Out> Receive(size_t count, std::vector<platform::window::Handle>* windows = nullptr) {
    std::vector<Out> out;
    platform::window::Message message;
    // The wait starts anew after each arrival. When too little comes, the short list is returned,
    // so the caller's comparison fails instead of the test hanging.
    while (out.size() < count && platform::window::WaitForMessage(5000)) {
      // Empties the queue even past `count`, so a surplus message already there shows up in the
      // comparison.
      while (platform::window::Peek(&message)) {
        if (message.message == msg::kPaint) continue;
        if (windows)
          windows->push_back(message.window);
        else
          EXPECT_EQ(message.window, m_window);
        out.push_back({message.message, message.wParam, message.lParam});
      }
    }
    return out;
  }

  static constexpr char16_t kClass[] = u"t7test.X11Input";
  static constexpr char16_t kTitle[] = u"x11 input test";
  Display* m_sender = nullptr;
  platform::window::Handle m_window = nullptr;
  std::unique_ptr<t7test::HeadlessGL> m_gl;
  ::Window m_target = 0;
};

}  // namespace

TEST_F(X11InputLive, EventsOfTheXWindowArriveInThePlatformWindowsQueue) {
  XEvent press = Button(ButtonPress, Button1, 10, 20), move = Motion(Button1Mask, 12, 22),
         release = Button(ButtonRelease, Button1, 12, 22);
  // A zeroed event would claim that the pointer is on another screen than the window.
  press.xbutton.same_screen = move.xmotion.same_screen = release.xbutton.same_screen = True;
  // The keycode comes from the server's own keymap, as the receiver must find the same symbol for
  // it; zero means that no key has it.
  const unsigned left = XKeysymToKeycode(m_sender, XK_Left);
  ASSERT_NE(left, 0u);
  XEvent keyDown = Key(KeyPress, left), keyUp = Key(KeyRelease, left);
  keyDown.xkey.same_screen = keyUp.xkey.same_screen = True;
  // The server gives all its connections the same atom for a name, so these match what the
  // receiver knows.
  XEvent close = Client(XInternAtom(m_sender, "WM_PROTOCOLS", False), XInternAtom(m_sender, "WM_DELETE_WINDOW", False));

  Send(press, ButtonPressMask);
  Send(move, Button1MotionMask);
  Send(release, ButtonReleaseMask);
  Send(keyDown, KeyPressMask);
  Send(keyUp, KeyReleaseMask);
  Send(close, NoEventMask);  // to the client that made the window
  XFlush(m_sender);

  // The keycode less 8, shifted to the scan code's place; for keycode 113 this is 105 << 16.
  const intptr_t scan = intptr_t(left - 8) << 16;
  const std::vector<Out> expected = {{msg::kLButtonDown, 1, 10 | 20 << 16},
                                     {msg::kMouseMove, 1, 12 | 22 << 16},
                                     {msg::kLButtonUp, 0, 12 | 22 << 16},
                                     {msg::kKeyDown, 0x25, 1 | scan},
                                     {msg::kKeyUp, 0x25, 1 | scan | 1 << 30 | intptr_t(1u << 31)},
                                     {msg::kClose, 0, 0}};
  EXPECT_EQ(Receive(expected.size()), expected);
}

// Keys, and what they type, go to the shown window inside the X window's own that has the focus, as
// a keyboard gives them; the pointer stays with the X window's own, and once the focused window is
// hidden the keys come back to it.
TEST_F(X11InputLive, KeysGoToTheShownWindowInsideThatHasTheFocus) {
  namespace window = platform::window;
  // The child covers the corner from (0, 0) to (10, 10), so the button press at (3, 4) lies inside
  // it and still has to reach the outer window.
  const window::Handle inside =
      window::Create(kClass, u"", window::kStyleChild | window::kStyleVisible, 0, 0, 10, 10, m_window, nullptr);
  ASSERT_NE(inside, nullptr);
  window::SetFocus(inside);
  const unsigned a = XKeysymToKeycode(m_sender, XK_a);
  ASSERT_NE(a, 0u);
  XEvent press = Key(KeyPress, a), release = Key(KeyRelease, a), tap = Button(ButtonPress, Button1, 3, 4);
  press.xkey.same_screen = release.xkey.same_screen = tap.xbutton.same_screen = True;
  // One round of input: press, release and button press make four messages, the key press giving
  // both a key down and a character. Ending with the key released lets the second round start from
  // the same state.
  const auto sent = [&] {
    Send(press, KeyPressMask);
    Send(release, KeyReleaseMask);
    Send(tap, ButtonPressMask);
    XFlush(m_sender);
    std::vector<window::Handle> windows;
    const std::vector<Out> out = Receive(4, &windows);
    std::vector<std::pair<uint32_t, window::Handle>> got;
    // Receive fills both lists in step, so one index fits both.
    for (size_t i = 0; i < out.size(); ++i) got.emplace_back(out[i].message, windows[i]);
    return got;
  };
  using Got = std::vector<std::pair<uint32_t, window::Handle>>;
  EXPECT_EQ(sent(), (Got{{msg::kKeyDown, inside}, {msg::kChar, inside}, {msg::kKeyUp, inside},
                         {msg::kLButtonDown, m_window}}));
  // Only hides the child; the focus is not moved by hand, so the second round shows the keys going
  // to the outer window by themselves.
  window::Show(inside, false);
  EXPECT_EQ(sent(), (Got{{msg::kKeyDown, m_window}, {msg::kChar, m_window}, {msg::kKeyUp, m_window},
                         {msg::kLButtonDown, m_window}}));
  window::Destroy(inside);
}
