// window.h - windows, classes, messages, queues and timers.
// Stands in for the phone's window manager, only as far as the system uses it: pointer-sized
// handles, classes with window procedures, subclassing by replacing the procedure, Send (a direct
// call) and Post (to the queue of the thread that made the window), get/peek/dispatch, window timers
// and timers without a window (both delivered through the owning thread's queue when it is pumped
// and the clock says they are due), find-by-class, rectangles, visibility, focus, capture, window
// text and a paint cycle. Windows live in their process, but the top-level ones are found by the
// other processes of the same device root, which can post to them, ask their class, text and shown
// state and bring them to the front (a table the processes share; a process that ends takes its
// windows with it). There is no drawing here (see egl.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::window {

// A window; never reused while the process lives, so a stale handle is simply not a window.
using Handle = struct WindowRecord*;
using Procedure = intptr_t (*)(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
using TimerProcedure = void (*)(Handle window, uint32_t message, uintptr_t id, uint32_t time);

// Message numbers, as the phone numbers them.
namespace msg {
constexpr uint32_t kCreate = 0x0001;  // lParam: const CreateInfo*; answer -1 to refuse
constexpr uint32_t kDestroy = 0x0002;
constexpr uint32_t kMove = 0x0003;    // lParam: x | y << 16 (client origin)
constexpr uint32_t kSize = 0x0005;    // lParam: width | height << 16
constexpr uint32_t kSetFocus = 0x0007;
constexpr uint32_t kKillFocus = 0x0008;
constexpr uint32_t kSetText = 0x000C;  // lParam: const char16_t*
constexpr uint32_t kGetText = 0x000D;  // wParam: capacity in units, lParam: char16_t* buffer
constexpr uint32_t kGetTextLength = 0x000E;
constexpr uint32_t kPaint = 0x000F;
constexpr uint32_t kClose = 0x0010;
constexpr uint32_t kQuit = 0x0012;
constexpr uint32_t kShowWindow = 0x0018;  // wParam: shown
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kKeyUp = 0x0101;
constexpr uint32_t kChar = 0x0102;
constexpr uint32_t kCommand = 0x0111;
constexpr uint32_t kTimer = 0x0113;  // wParam: timer id, lParam: TimerProcedure or 0
constexpr uint32_t kMouseMove = 0x0200;
constexpr uint32_t kLButtonDown = 0x0201;
constexpr uint32_t kLButtonUp = 0x0202;
constexpr uint32_t kCaptureChanged = 0x0215;
constexpr uint32_t kUser = 0x0400;
}  // namespace msg

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// What kCreate carries.
struct CreateInfo {
  void* createParam;
  Handle parent;
  int32_t x, y, width, height;
  uint32_t style;
};

// Window styles the system uses.
constexpr uint32_t kStyleChild = 0x40000000;
constexpr uint32_t kStyleVisible = 0x10000000;

// A colour as 0x00BBGGRR, or none.
constexpr uint32_t kNoColour = 0xFFFFFFFF;

// A class's icon is the id of an icon among its program's resources (0: none). A window of a class
// with a background colour is painted and erased with it by DefaultProcedure.
struct ClassInfo {
  std::u16string name;
  Procedure procedure = nullptr;
  uint32_t style = 0;
  uint32_t icon = 0;
  uint32_t background = kNoColour;
};
PLATFORM_API bool RegisterClass(const ClassInfo& info);
PLATFORM_API bool UnregisterClass(std::u16string_view name);
// The class as it was registered; false when there is none of that name.
PLATFORM_API bool GetClassInfo(std::u16string_view name, ClassInfo* info);
// The window that owns a top-level window (a dialog's, given when it was made), destroyed with it:
// destroying a window destroys the windows it owns first. Null when it has none or it is gone.
PLATFORM_API Handle Owner(Handle window);

// Makes a window of a registered class, owned by the calling thread, and sends it kCreate.
// Null when the class is unknown, the parent is not a window (or is being destroyed) or kCreate
// answers -1 (a refused window gets no kDestroy; children it made meanwhile are destroyed). Class
// names, here and everywhere, are matched without regard to case. A window made visible starts
// with a paint request.
PLATFORM_API Handle Create(std::u16string_view className, std::u16string_view text, uint32_t style, int32_t x,
                           int32_t y, int32_t width, int32_t height, Handle parent, void* createParam);
// Sends kDestroy to the window and then to its children, and forgets them.
PLATFORM_API bool Destroy(Handle window);
PLATFORM_API bool IsWindow(Handle window);
PLATFORM_API uint32_t OwnerThread(Handle window);

// Calls the window procedure on the calling thread, whichever thread owns the window.
PLATFORM_API intptr_t Send(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Appends to the queue of the window's owner thread, from any thread. A null window posts to the
// calling thread. Another process's window gets it in its own process, where wParam and lParam are
// only numbers: a system message whose parameters are addresses (kCreate, kSetText, kGetText, kTimer
// and the like) is refused, as are messages from another user or device root, and a flood waits
// for no one (past 10,000 waiting messages the receiver drops what comes from other processes).
// False when the window (or the owner's queue) is gone or the message is refused.
PLATFORM_API bool Post(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Post with the message's time given: the tick at which the input it carries happened (a device's
// own time stamp, or a replayed event's), rather than the tick of the post. Another process's
// window gets the time of its arrival there.
PLATFORM_API bool PostWithTime(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t time);
// Appends a message for no window. False when that thread has no queue (a thread has one once it
// made a window or a timer or looked at its queue, until it ends).
PLATFORM_API bool PostThread(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Asks the calling thread's loop to end: kQuit (wParam: the code) comes once the posted messages
// are taken, whatever the filter.
PLATFORM_API void PostQuit(int exitCode);

struct Message {
  Handle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;
};
// Waits for the next message of the calling thread's queue (posted messages first, then paint
// requests, then due timers), sleeping until a post or the next due timer. False when the message
// is kQuit, or at once when the filter window is not a window. A filter window (which lets its
// descendants' messages through) or a non-zero message range restricts what is taken.
PLATFORM_API bool Get(Message* message, Handle filter = nullptr, uint32_t first = 0, uint32_t last = 0);
// Like Get without waiting: false when nothing is there. `remove` takes the message off the queue.
PLATFORM_API bool Peek(Message* message, Handle filter = nullptr, uint32_t first = 0, uint32_t last = 0,
                       bool remove = true);
// Waits until the calling thread's queue has a message or a timer is due; false on timeout.
PLATFORM_API bool WaitForMessage(uint32_t timeoutMs);
// Calls the window procedure (or, for kTimer with a timer procedure, that procedure, as long as
// that timer still runs with it; otherwise the message is dropped).
PLATFORM_API intptr_t Dispatch(const Message& message);
// The time of the message the calling thread is dispatching (the innermost, when a dispatch
// dispatches another): the tick at which its input happened, however late it is handled. Outside
// a Dispatch, the platform clock's TickCount.
PLATFORM_API uint32_t MessageTime();

// Starts or restarts a timer. With a window: the id given, delivered through the queue of the
// window's owner (the id is returned, 1 for id 0). Without one: a new id is returned (or `id`, when
// that is a timer without a window of the calling thread, which is restarted) and kTimer goes to
// the calling thread's queue with `procedure` in lParam. Restarting starts the interval anew.
// Intervals under 10 ms are raised to 10 ms. A timer is due by the platform clock (TickCount) and
// has at most one kTimer pending. 0 on failure.
PLATFORM_API uintptr_t SetTimer(Handle window, uintptr_t id, uint32_t elapseMs, TimerProcedure procedure);
// Stops the timer; a kTimer it had pending is gone too.
PLATFORM_API bool KillTimer(Handle window, uintptr_t id);

// Per-window values, indexed as the phone indexes them.
constexpr int kLongProcedure = -4;
constexpr int kLongId = -12;
constexpr int kLongStyle = -16;
constexpr int kLongUserData = -21;
PLATFORM_API intptr_t GetLong(Handle window, int index);
// Returns the old value. A null procedure is refused (0, and the window keeps its procedure).
PLATFORM_API intptr_t SetLong(Handle window, int index, intptr_t value);
PLATFORM_API intptr_t CallProcedure(Procedure procedure, Handle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam);
// The default answers: kSetText/kGetText/kGetTextLength on the window's text, kClose destroys it.
PLATFORM_API intptr_t DefaultProcedure(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The first top-level window with that class (any class when empty) and, when given, that text
// (without regard to case): this process's windows first, then those of the other processes of the
// device root. Of another process's window, IsWindow, ClassName, GetText, IsVisible, Post,
// SetForeground and BringToFront answer; the rest treat it as no window.
PLATFORM_API Handle Find(std::u16string_view className, std::u16string_view text = {});
PLATFORM_API Handle Parent(Handle window);
PLATFORM_API std::u16string ClassName(Handle window);

// Rectangles: the window's rectangle in its parent's client space (the screen for top-level ones),
// and the client rectangle (0, 0, width, height).
PLATFORM_API bool GetRect(Handle window, Rect* rect);
PLATFORM_API bool GetClientRect(Handle window, Rect* rect);
PLATFORM_API bool Move(Handle window, int32_t x, int32_t y, int32_t width, int32_t height);

// Sends kShowWindow when the state changes; showing asks for a paint. Returns whether it was shown.
PLATFORM_API bool Show(Handle window, bool shown);
PLATFORM_API bool IsVisible(Handle window);          // itself and every parent shown

// Focus and capture are the process's: kKillFocus (wParam: the new window) goes to the window
// losing focus, kSetFocus (wParam: the old one) to the one gaining it; kCaptureChanged (lParam: the
// new capture or 0) to the window losing capture. Destroying a window drops its focus and capture.
PLATFORM_API Handle SetFocus(Handle window);  // returns the window that had it
PLATFORM_API Handle GetFocus();
// Where the keyboard's messages (kKeyDown, kKeyUp, kChar) for a top-level window go: to the
// window inside it that has the focus while that one is shown, else to the top-level window.
// Any other message goes to the top-level window.
PLATFORM_API Handle InputTarget(Handle topLevel, uint32_t message);
PLATFORM_API Handle SetCapture(Handle window);
PLATFORM_API bool ReleaseCapture();
PLATFORM_API Handle GetCapture();

PLATFORM_API bool SetText(Handle window, std::u16string_view text);
PLATFORM_API std::u16string GetText(Handle window);

// Paint cycle: an invalidated window gets one kPaint when its thread's queue has no posted
// message left and the window is visible (taking the kPaint ends the request); Update sends it at
// once, and then to each of its children that waits for one (each before its own children);
// Validate drops the request. Invalidating a window invalidates its children too (no window clips
// its children).
PLATFORM_API bool Invalidate(Handle window);
PLATFORM_API bool Validate(Handle window);
PLATFORM_API bool Update(Handle window);


// --- What native windows shown inside the scene need: sibling order, show states, screen
// coordinates, re-parenting, the foreground window, the caret, painting with erasing and key
// presses delivered to the focused window.

namespace msg {
constexpr uint32_t kActivate = 0x0006;         // wParam: kActive, kClickActive or 0
constexpr uint32_t kEraseBackground = 0x0014;  // wParam: the device context (gdi::Dc); answer non-zero when erased
constexpr uint32_t kSetCursor = 0x0020;
constexpr uint32_t kSetFont = 0x0030;  // wParam: the font (gdi::Object) or 0, lParam: redraw
constexpr uint32_t kGetFont = 0x0031;
constexpr uint32_t kImeStartComposition = 0x010D;
constexpr uint32_t kImeEndComposition = 0x010E;
constexpr uint32_t kImeComposition = 0x010F;
constexpr uint32_t kCtlColorEdit = 0x0133;  // wParam: the edit control's context, lParam: the control
constexpr uint32_t kImeNotify = 0x0282;
constexpr uint32_t kCut = 0x0300;
constexpr uint32_t kCopy = 0x0301;
constexpr uint32_t kPaste = 0x0302;
constexpr uint32_t kClear = 0x0303;
constexpr uint32_t kUndo = 0x0304;
}  // namespace msg
constexpr uintptr_t kActive = 1;
constexpr uintptr_t kClickActive = 2;

// The two halves of a packed parameter, as the phone packs them.
constexpr uint16_t LowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>(value >> 16 & 0xFFFF); }
constexpr intptr_t MakeLong(uint16_t low, uint16_t high) { return static_cast<intptr_t>(low | uint32_t(high) << 16); }
// The signed coordinates packed in a pointer message's lParam.
constexpr int32_t PointX(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int32_t PointY(intptr_t lParam) { return static_cast<int16_t>(lParam >> 16 & 0xFFFF); }

constexpr uint32_t kStyleBorder = 0x00800000;
constexpr uint32_t kStyleTabStop = 0x00010000;

struct Point {
  int32_t x = 0, y = 0;
};

// Show states: hiding; showing (kShow and kShowNormal also raise the window above its siblings,
// kShowNoActivate leaves the order as it is). Returns whether the window was shown before.
enum ShowCommand : int { kHide = 0, kShowNormal = 1, kShow = 5, kShowNoActivate = 8 };
PLATFORM_API bool ShowWindow(Handle window, int command);

// Moves, sizes, orders and shows in one call. Siblings are kept bottom first: kTop (and kTopMost,
// as there is no top-most band) puts the window above its siblings, kBottom below them, another
// sibling just above that one; kNoTopMost changes nothing. The flags leave out the parts not asked
// for; kShowFlag and kHideFlag show or hide afterwards.
inline const Handle kTop = nullptr;
inline const Handle kBottom = reinterpret_cast<Handle>(1);
inline const Handle kTopMost = reinterpret_cast<Handle>(-1);
inline const Handle kNoTopMost = reinterpret_cast<Handle>(-2);
enum PositionFlags : uint32_t { kNoSize = 0x1, kNoMove = 0x2, kNoZOrder = 0x4, kShowFlag = 0x40, kHideFlag = 0x80 };
PLATFORM_API bool SetPosition(Handle window, Handle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint32_t flags);
// The children, bottom first.
PLATFORM_API std::vector<Handle> Children(Handle window);
// The topmost descendant of the window, shown itself (whether or not the window is), whose
// rectangle holds the point (in the window's client space), searched down to the deepest one; null
// when none does.
PLATFORM_API Handle ChildAt(Handle window, Point point);

// Screen coordinates: a window's rectangle lies in its parent's client space, a top-level one's on
// the screen.
PLATFORM_API bool GetScreenRect(Handle window, Rect* rect);
PLATFORM_API bool ClientToScreen(Handle window, Point* point);
PLATFORM_API bool ScreenToClient(Handle window, Point* point);

// Gives the window another parent (null: top-level), on top of its new siblings; returns the old
// parent, null on failure (a window can't become its own descendant).
PLATFORM_API Handle SetParent(Handle window, Handle parent);

// The foreground window: the top-level window the user works with (the host shell's, or another
// program's). Null until one is set (so headless, where nothing sets it, there is none); a destroyed
// one is forgotten.
PLATFORM_API bool SetForeground(Handle window);
PLATFORM_API Handle GetForeground();
// Brings a window to the front as the user would: shows it, gives it the focus and makes it the
// foreground window; false when it is not a window. Another process's window is shown and focused
// by its own process (when it next dispatches its messages) and is this process's foreground.
PLATFORM_API bool BringToFront(Handle window);

// The caret of a window: hiding counts, and each ShowCaret takes one hiding back (never below 0).
PLATFORM_API bool ShowCaret(Handle window);
PLATFORM_API bool HideCaret(Handle window);
PLATFORM_API bool IsCaretShown(Handle window);

// Invalidates asking (or not) for the background to be erased at the next paint (see gdi.h's
// BeginPaint); a request to erase stays until that paint.
PLATFORM_API bool Invalidate(Handle window, bool erase);
// Whether the pending paint request asks for erasing, and forgets that part of it.
PLATFORM_API bool TakeEraseRequest(Handle window);

// A key press as the keyboard gives it: kKeyDown (or kKeyUp with kKeyEventUp) posted to the window
// that has the focus; false when no window has it.
constexpr uint32_t kKeyEventUp = 0x2;
constexpr uint32_t kKeyEventSilent = 0x4;
PLATFORM_API bool KeyEvent(uint8_t virtualKey, uint32_t flags);

// A log of the messages sent and posted to windows, for tests that check how a message reached a
// window. While it is on, every Send to a window and every Post that reaches a window's queue is
// recorded, in call order; stopping hands the records over and turns the log off.
struct LoggedMessage {
  Handle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  bool posted = false;
};
PLATFORM_API void StartMessageLog();
PLATFORM_API std::vector<LoggedMessage> StopMessageLog();

}  // namespace platform::window
