// shell_menubar.cpp - the shell's menu bar (soft-key bar): a child window of its owner that keeps
// its keys and the keys it takes over, and sends the commands chosen to the owner; the full-screen
// dialog.
#include "platform/shell.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/process.h"

namespace platform::shell {
namespace {

// Gives an owner window a bar of two soft keys, as a child window with a record stored under the
// bar's handle. CreateMenuBar adds the record once the window exists, and the window procedure
// erases it when the bar is destroyed. Key presses and menu choices look the record up under the
// lock, then send the command to the owner with the lock released. Override messages to the bar
// set per-key flags, which TakesOverKey reads back through the owner.
constexpr char16_t kBarClass[] = u"menu_bar";

struct BarRecord {
  window::Handle owner = nullptr;
  MenuBarTemplate keys;
  std::map<uint32_t, uint32_t> overrides;  // virtual key -> override flags
};

// A record can be erased as soon as the lock is free, so references into the map are used only
// while it is held; what is needed later is copied out.
struct Bars {
  std::mutex lock;
  std::map<window::Handle, BarRecord> records;  // by bar
};

Bars& TheBars() {
  static Bars bars;
  return bars;
}

intptr_t BarProcedure(window::Handle bar, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Bars& bars = TheBars();
  if (message == SHCMBM_OVERRIDEKEY) {
    // The low 16 bits of lParam say which flags to change, the high 16 bits their new values. With
    // flags 1 and lParam 0x00020003, mask is 3 and value is 2, so flags become 2. Bits outside the
    // mask stay, and a key not seen before starts from 0.
    const uint32_t mask = static_cast<uint32_t>(lParam) & 0xFFFF;
    const uint32_t value = (static_cast<uint32_t>(lParam) >> 16) & 0xFFFF;
    std::lock_guard<std::mutex> guard(bars.lock);
    const auto found = bars.records.find(bar);
    if (found == bars.records.end()) return 0;
    uint32_t& flags = found->second.overrides[static_cast<uint32_t>(wParam)];
    flags = (flags & ~mask) | (value & mask);
    return 1;
  }
  if (message == window::msg::kDestroy) {
    std::lock_guard<std::mutex> guard(bars.lock);
    bars.records.erase(bar);
  }
  return window::DefaultProcedure(bar, message, wParam, lParam);
}

// The owner of a bar when one of its menus has that command; null otherwise.
window::Handle MenuOwner(window::Handle bar, uint32_t command) {
  Bars& bars = TheBars();
  std::lock_guard<std::mutex> guard(bars.lock);
  const auto found = bars.records.find(bar);
  if (found == bars.records.end()) return nullptr;
  const auto has = [command](const MenuItem& item) { return item.id == command; };
  for (const SoftKey* key : {&found->second.keys.left, &found->second.keys.right})
    if (std::any_of(key->menu.begin(), key->menu.end(), has)) return found->second.owner;
  return nullptr;
}

}  // namespace

window::Handle CreateMenuBar(window::Handle owner, const MenuBarTemplate& keys) {
  if (!window::IsWindow(owner)) return nullptr;
  static std::once_flag once;
  std::call_once(once, [] { window::RegisterClass({kBarClass, &BarProcedure, 0}); });
  // Replaces an earlier bar, so an owner has one at a time. This runs before the lock is taken
  // below, because the bar's procedure locks the same mutex on kDestroy.
  if (window::Handle old = FindMenuBar(owner)) window::Destroy(old);
  window::Handle bar = window::Create(kBarClass, u"", window::kStyleChild, 0, 0, 0, 0, owner, nullptr);
  if (!bar) return nullptr;
  Bars& bars = TheBars();
  std::lock_guard<std::mutex> guard(bars.lock);
  bars.records[bar] = BarRecord{owner, keys, {}};
  return bar;
}

window::Handle FindMenuBar(window::Handle owner) {
  Bars& bars = TheBars();
  std::lock_guard<std::mutex> guard(bars.lock);
  for (const auto& [bar, record] : bars.records)
    if (record.owner == owner) return bar;
  return nullptr;
}

bool TakesOverKey(window::Handle owner, uint32_t virtualKey) {
  // FindMenuBar takes the lock itself, so it must run before the guard below; the mutex is not
  // recursive. An owner without a bar gives null, which has no record, and the answer is false.
  const window::Handle bar = FindMenuBar(owner);
  Bars& bars = TheBars();
  std::lock_guard<std::mutex> guard(bars.lock);
  const auto found = bars.records.find(bar);
  if (found == bars.records.end()) return false;
  const auto key = found->second.overrides.find(virtualKey);
  return key != found->second.overrides.end() && (key->second & kOverrideNotify);
}

bool PressSoftKey(window::Handle bar, int key) {
  window::Handle owner = nullptr;
  uint32_t command = 0;
  bool opensMenu = false;
  {
    Bars& bars = TheBars();
    std::lock_guard<std::mutex> guard(bars.lock);
    const auto found = bars.records.find(bar);
    // Key 0 is the left one and 1 the right; other numbers are refused.
    if (found == bars.records.end() || (key != 0 && key != 1)) return false;
    const SoftKey& pressed = key == 0 ? found->second.keys.left : found->second.keys.right;
    owner = found->second.owner;
    command = pressed.command;
    opensMenu = !pressed.menu.empty();
  }
  // A key with a menu sends nothing, yet the press succeeds; the command follows through
  // ChooseMenuItem. Sending outside the lock lets the owner replace or destroy the bar while
  // handling it.
  if (!opensMenu) window::Send(owner, window::msg::kCommand, command, 0);
  return true;
}

bool ChooseMenuItem(window::Handle bar, uint32_t command) {
  // Command 0 is refused without a look at the menus, and so is a command that neither key's menu
  // holds.
  const window::Handle owner = command ? MenuOwner(bar, command) : nullptr;
  if (!owner) return false;
  window::Send(owner, window::msg::kCommand, command, 0);
  return true;
}

std::optional<MenuBarTemplate> MenuBarKeys(window::Handle bar) {
  Bars& bars = TheBars();
  std::lock_guard<std::mutex> guard(bars.lock);
  const auto found = bars.records.find(bar);
  if (found == bars.records.end()) return std::nullopt;
  // A copy, so it stays valid after the bar is gone.
  return found->second.keys;
}

bool SHInitDialog(window::Handle dialog, uint32_t flags) {
  if (!window::IsWindow(dialog)) return false;
  // Without the full-screen flag the dialog keeps its place and size, and that counts as success.
  if (!(flags & kInitFullScreen)) return true;
  return window::Move(dialog, 0, 0, process::GetMetric(process::kScreenWidth),
                      process::GetMetric(process::kScreenHeight));
}

}  // namespace platform::shell
