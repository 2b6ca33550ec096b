// softkeys.h - the soft-key bar and full-screen panels of the phone's shell.
// Stands in for the shell's menu bar as far as a program uses it: a bar of two soft keys under a
// window, each either a command or a menu of commands; a chosen command reaches the bar's owner as
// kCommand (wParam: the command's id). A key the bar is told to take over (SHCMBM_OVERRIDEKEY)
// reaches the owner as kHotKey instead of its normal handling, when the owner is a dialog whose
// messages pass through IsDialogMessage (dialog.h). SHInitDialog makes a dialog fill the screen.
// Without a display a bar has no look: tests press its keys and choose its items by id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/window.h"

namespace platform::shell {

// The Back key's virtual key.
constexpr uint32_t kKeyBack = 0x1B;

struct MenuItem {
  uint32_t command = 0;  // 0 with no text: a separator
  std::u16string text;
};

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
PLATFORM_API window::Handle SHCreateMenuBar(window::Handle owner, const MenuBarTemplate& bar);
// The bar of a window, or null.
PLATFORM_API window::Handle MenuBarOf(window::Handle owner);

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

}  // namespace platform::shell
