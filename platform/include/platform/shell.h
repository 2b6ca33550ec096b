// shell.h - the phone shell's services around native windows: the clipboard, the input panel with
// its menu bar, tap-and-hold, the input method, popup menus and the input context.
// Stand-ins, in this process only:
// - the clipboard holds Unicode text;
// - the input panel is a flag with two windows, "SipWndClass" (shown while the panel is up) and
//   "MS_SIPBUTTON" (its button, shown); StartInputPanel makes them. A menu bar is a window made for a
//   host window with CreateMenuBar, found again with FindMenuBar;
// - tap-and-hold is recognised when the test hook (or the host's input replay) says so;
// - the input method's composition is a text that tests (or the host) set;
// - a popup menu is answered by the chooser the host installs; without one nothing is chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/window.h"

namespace platform::shell {

// Clipboard. Opening fails while another window has it open; the text calls need it open.
constexpr uint32_t kUnicodeText = 13;
PLATFORM_API bool OpenClipboard(window::Handle owner);
PLATFORM_API bool CloseClipboard();
PLATFORM_API bool EmptyClipboard();
PLATFORM_API bool IsClipboardFormatAvailable(uint32_t format);
PLATFORM_API bool SetClipboardText(std::u16string_view text);
PLATFORM_API bool GetClipboardText(std::u16string* text);

// The input panel.
constexpr char16_t kSipWindowClass[] = u"SipWndClass";
constexpr char16_t kSipButtonClass[] = u"MS_SIPBUTTON";
// Makes the two windows of the input panel (once; true when they exist).
PLATFORM_API bool StartInputPanel();
// Destroys them; the panel is down.
PLATFORM_API void StopInputPanel();
PLATFORM_API window::Handle CreateMenuBar(window::Handle owner);
PLATFORM_API window::Handle FindMenuBar(window::Handle owner);  // null when it has none
enum SipState : int { kSipUp = 0, kSipDown = 1 };
// Raises or lowers the panel for a menu bar; false without one or without the panel's windows.
PLATFORM_API bool SipPreference(window::Handle menuBar, int state);
constexpr uint32_t kGetSipInfo = 0x68;
constexpr uint32_t kSipOn = 0x1;
// The panel's state record, 48 bytes as the phone lays it out.
struct SipInfo {
  uint32_t size = sizeof(SipInfo);
  uint32_t flags = 0;
  window::Rect visibleDesktop;
  window::Rect sipRect;
  uint32_t imDataSize = 0;
  uint32_t imData = 0;
};
static_assert(sizeof(SipInfo) == 48);
// kGetSipInfo fills the record (its size must be 48): kSipOn while the panel is up.
PLATFORM_API bool GetSipInfo(uint32_t action, SipInfo* info);

// Tap-and-hold.
constexpr uint32_t kGestureReturnCommand = 0x1;
constexpr uint32_t kGestureContextMenu = 1000;
struct GestureInfo {
  uint32_t size = 20;
  window::Handle window = nullptr;
  window::Point point;
  uint32_t flags = 0;
};
// kGestureContextMenu when the hook says the press was held, else 0.
PLATFORM_API uint32_t RecognizeGesture(const GestureInfo& info);
PLATFORM_API void SetGestureHook(std::function<bool(const GestureInfo&)> held);

// The input method: the composition in progress (empty: none).
PLATFORM_API void SetComposition(std::u16string_view text);
PLATFORM_API std::u16string Composition(window::Handle window);

// Popup menus.
using Menu = struct MenuRecord*;
constexpr uint32_t kGreyed = 0x1;
constexpr uint32_t kReturnCommand = 0x100;
struct MenuItem {
  uint32_t id = 0;
  std::u16string label;
  bool greyed = false;
};
PLATFORM_API Menu CreatePopupMenu();
PLATFORM_API bool AppendMenu(Menu menu, uint32_t flags, uint32_t id, std::u16string_view label);
PLATFORM_API bool DestroyMenu(Menu menu);
// Shows the menu at a screen point: the chooser gets the items and the point and answers an id;
// with kReturnCommand the id of an enabled item is returned (0 when nothing or a greyed item was
// chosen), otherwise kCommand with it is posted to the owner and 1 returned.
PLATFORM_API uint32_t TrackPopupMenu(Menu menu, uint32_t flags, int32_t x, int32_t y, window::Handle owner);
using MenuChooser = std::function<uint32_t(const std::vector<MenuItem>& items, window::Point at)>;
PLATFORM_API void SetMenuChooser(MenuChooser chooser);

// The input context of a window: the class of input it takes, for the input method.
constexpr uint32_t kInputContextClass = 4;
PLATFORM_API bool SetInputContext(window::Handle window, uint32_t feature, std::u16string_view value);
PLATFORM_API std::u16string InputContext(window::Handle window);

}  // namespace platform::shell
