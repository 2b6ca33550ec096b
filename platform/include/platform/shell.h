// shell.h - the phone shell's services around native windows: the clipboard, the input panel with
// its menu bar, tap-and-hold, the input method, popup menus and the input context.
// Stand-ins, in this process only:
// - the clipboard holds Unicode text;
// - the input panel is a flag with two windows, "SipWndClass" (shown while the panel is up) and
//   "MS_SIPBUTTON" (its button, shown); StartInputPanel makes them;
// - the menu bar (soft-key bar) of a window: a child window of its owner with two soft keys, each a
//   command or a menu of commands; a chosen command reaches the owner as kCommand (wParam: its id).
//   A key the bar is told to take over (SHCMBM_OVERRIDEKEY) reaches the owner as kHotKey instead of
//   its normal handling, when the owner is a dialog whose messages pass through IsDialogMessage
//   (dialog.h). Without a display a bar has no look: tests press its keys and choose by id;
// - tap-and-hold is recognised when the test hook (or the host's input replay) says so;
// - the input method's composition is a text that tests (or the host) set;
// - a popup menu is answered by the chooser the host installs; without one nothing is chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
constexpr uint32_t kCentreAlign = 0x4;     // centred on the point's x (else its left edge is there)
constexpr uint32_t kVCentreAlign = 0x10;   // centred on the point's y (else its top edge is there)
constexpr uint32_t kReturnCommand = 0x100;
struct MenuItem {
  uint32_t id = 0;
  std::u16string label;
  bool greyed = false;
};
PLATFORM_API Menu CreatePopupMenu();
PLATFORM_API bool AppendMenu(Menu menu, uint32_t flags, uint32_t id, std::u16string_view label);
PLATFORM_API bool DestroyMenu(Menu menu);
// Shows the menu at a screen point: the chooser gets the items, the point and the flags (how the
// menu is placed at the point) and answers an id; with kReturnCommand the id of an enabled item is
// returned (0 when nothing or a greyed item was chosen), otherwise kCommand with it is posted to the
// owner and 1 returned.
PLATFORM_API uint32_t TrackPopupMenu(Menu menu, uint32_t flags, int32_t x, int32_t y, window::Handle owner);
using MenuChooser = std::function<uint32_t(const std::vector<MenuItem>& items, window::Point at, uint32_t flags)>;
PLATFORM_API void SetMenuChooser(MenuChooser chooser);

// The menu bar (soft-key bar) and full-screen dialogs.
// The Back key's virtual key.
constexpr uint32_t kKeyBack = 0x1B;

struct SoftKey {
  std::u16string text;
  uint32_t command = 0;         // chosen when pressed, unless the key opens a menu
  std::vector<MenuItem> menu;   // the key's menu, when it has one
};

struct MenuBarTemplate {
  SoftKey left;
  SoftKey right;
};

// Makes the bar of `owner`; null when the owner is not a window. A window has one bar: a second
// replaces the first. The bar goes with its owner.
PLATFORM_API window::Handle CreateMenuBar(window::Handle owner, const MenuBarTemplate& bar = {});
PLATFORM_API window::Handle FindMenuBar(window::Handle owner);  // null when it has none

// Sent to a bar: wParam the virtual key, lParam mask | value << 16 of the override flags.
constexpr uint32_t SHCMBM_OVERRIDEKEY = window::msg::kUser + 403;
constexpr uint32_t kOverrideNoDefault = 0x1;  // the key's normal handling is left out
constexpr uint32_t kOverrideNotify = 0x2;     // the owner is told with kHotKey
// Whether the bar of `owner` takes over the key with a notification.
PLATFORM_API bool TakesOverKey(window::Handle owner, uint32_t virtualKey);

// Presses a soft key (0 left, 1 right): a command key sends its command to the owner; a menu key
// does nothing more (the menu opens; ChooseMenuItem picks from it). False for a bar or key that is
// not there.
PLATFORM_API bool PressSoftKey(window::Handle bar, int key);
// Chooses a command of either key's menu, as a person would from the opened menu: the owner gets
// kCommand. False when neither menu has the command.
PLATFORM_API bool ChooseMenuItem(window::Handle bar, uint32_t command);
// The bar's keys as made; nothing for a window that is not a bar.
PLATFORM_API std::optional<MenuBarTemplate> MenuBarKeys(window::Handle bar);

// SHInitDialog's full-screen flag: the dialog takes the screen's size (the screen metrics).
constexpr uint32_t kInitFullScreen = 0x0004;
PLATFORM_API bool SHInitDialog(window::Handle dialog, uint32_t flags);

// The input context of a window: the class of input it takes, for the input method.
constexpr uint32_t kInputContextClass = 4;
PLATFORM_API bool SetInputContext(window::Handle window, uint32_t feature, std::u16string_view value);
PLATFORM_API std::u16string InputContext(window::Handle window);

}  // namespace platform::shell
