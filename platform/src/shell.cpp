// shell.cpp - the shell's stand-ins: clipboard, input panel and menu bars, tap-and-hold, the input
// method's composition, popup menus and input contexts.
#include "platform/shell.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::shell {
namespace {

// Keeps the shell's state in one object under one mutex: the clipboard, whether the input panel is
// up, the gesture hook, the composition, the menu chooser and an input context per window. The
// clipboard calls follow an open, change or read, close order, and the open flag gates reading and
// writing. The gesture hook and the menu chooser are copied out under the lock and run after it is
// released. Popup menus live outside this object and belong to whoever created them.
struct Shell {
  std::mutex lock;
  window::Handle clipboardOwner = nullptr;
  bool clipboardOpen = false;
  std::optional<std::u16string> clipboard;
  bool sipUp = false;
  std::function<bool(const GestureInfo&)> gestureHook;
  std::u16string composition;
  MenuChooser chooser;
  std::map<window::Handle, std::u16string> inputContexts;
};

// The object is allocated on first use and not deleted, so calls made while static objects are
// being destroyed still find it alive.
Shell& Get() {
  static Shell* shell = new Shell;
  return *shell;
}

}  // namespace

struct MenuRecord {
  std::vector<MenuItem> items;
};

// The same owner may open again while it is open, but opens are not counted: one CloseClipboard
// ends them all. Another owner is refused until then.
bool OpenClipboard(window::Handle owner) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  if (shell.clipboardOpen && shell.clipboardOwner != owner) return false;
  shell.clipboardOpen = true;
  shell.clipboardOwner = owner;
  return true;
}

bool CloseClipboard() {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  // Answers whether it was open, so a second close gives false. The old owner stays stored, which
  // does no harm because OpenClipboard compares it only while the flag is set.
  return std::exchange(shell.clipboardOpen, false);
}

bool EmptyClipboard() {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  if (!shell.clipboardOpen) return false;
  shell.clipboard.reset();
  return true;
}

// Needs no open clipboard, unlike reading the text. An empty string that was set still counts as
// available; EmptyClipboard is what takes it away.
bool IsClipboardFormatAvailable(uint32_t format) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  return format == kUnicodeText && shell.clipboard.has_value();
}

bool SetClipboardText(std::u16string_view text) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  if (!shell.clipboardOpen) return false;
  shell.clipboard = std::u16string(text);
  return true;
}

bool GetClipboardText(std::u16string* text) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  if (!shell.clipboardOpen || !shell.clipboard || !text) return false;
  *text = *shell.clipboard;
  return true;
}

bool StartInputPanel() {
  for (const char16_t* name : {kSipWindowClass, kSipButtonClass}) {
    window::RegisterClass({name, window::DefaultProcedure, 0});
    // A window that already exists is kept, so a repeated start adds no second panel or button.
    if (window::Find(name)) continue;
    // Comparing pointers is enough here, since name is taken from the list above. The button
    // starts visible, the panel hidden until SipPreference shows it.
    const bool button = name == kSipButtonClass;
    if (!window::Create(name, u"", button ? window::kStyleVisible : 0, 0, 0, 0, 0, nullptr, nullptr)) return false;
  }
  return true;
}

void StopInputPanel() {
  for (const char16_t* name : {kSipWindowClass, kSipButtonClass})
    while (window::Handle w = window::Find(name)) window::Destroy(w);
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  shell.sipUp = false;
}

bool SipPreference(window::Handle menuBar, int state) {
  if (!window::IsWindow(menuBar) || (state != kSipUp && state != kSipDown)) return false;
  window::Handle panel = window::Find(kSipWindowClass);
  if (!panel) return false;
  {
    Shell& shell = Get();
    std::lock_guard<std::mutex> guard(shell.lock);
    shell.sipUp = state == kSipUp;
  }
  // Called after the lock is released, so code that this reaches can call the shell without
  // locking the mutex twice.
  window::Show(panel, state == kSipUp);
  return true;
}

bool GetSipInfo(uint32_t action, SipInfo* info) {
  if (action != kGetSipInfo || !info || info->size != sizeof(SipInfo)) return false;
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  // The flag alone is not enough: the panel's window must still exist to be reported as on.
  info->flags = shell.sipUp && window::Find(kSipWindowClass) ? kSipOn : 0;
  return true;
}

uint32_t RecognizeGesture(const GestureInfo& info) {
  std::function<bool(const GestureInfo&)> hook;
  {
    Shell& shell = Get();
    std::lock_guard<std::mutex> guard(shell.lock);
    // Working on a copy lets the hook itself call SetGestureHook, which takes the same lock.
    hook = shell.gestureHook;
  }
  return hook && (info.flags & kGestureReturnCommand) && hook(info) ? kGestureContextMenu : 0;
}

void SetGestureHook(std::function<bool(const GestureInfo&)> held) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  shell.gestureHook = std::move(held);
}

void SetComposition(std::u16string_view text) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  shell.composition = text;
}

std::u16string Composition(window::Handle window) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  // Only the window that has the focus sees the composition; for others it reads as empty.
  return window::GetFocus() == window ? shell.composition : std::u16string();
}

// The caller owns the menu until DestroyMenu; TrackPopupMenu does not free it.
Menu CreatePopupMenu() { return new MenuRecord; }

bool AppendMenu(Menu menu, uint32_t flags, uint32_t id, std::u16string_view label) {
  if (!menu) return false;
  menu->items.push_back({id, std::u16string(label), (flags & kGreyed) != 0});
  return true;
}

bool DestroyMenu(Menu menu) {
  delete menu;
  return menu != nullptr;
}

uint32_t TrackPopupMenu(Menu menu, uint32_t flags, int32_t x, int32_t y, window::Handle owner) {
  if (!menu || !window::IsWindow(owner)) return 0;
  MenuChooser chooser;
  {
    Shell& shell = Get();
    std::lock_guard<std::mutex> guard(shell.lock);
    chooser = shell.chooser;
  }
  const uint32_t chosen = chooser ? chooser(menu->items, {x, y}, flags) : 0;
  uint32_t id = 0;
  // The choice counts only if it matches an item that is not greyed. With item 5 greyed and item 7
  // not, a choice of 5 leaves id at 0 and a choice of 7 gives 7.
  for (const MenuItem& item : menu->items)
    if (item.id == chosen && !item.greyed) id = chosen;
  // With kReturnCommand, 0 means nothing was chosen. Without it the command is posted to the
  // owner, and the answer is 1 even when nothing was chosen.
  if (flags & kReturnCommand) return id;
  if (id) window::Post(owner, window::msg::kCommand, id, 0);
  return 1;
}

void SetMenuChooser(MenuChooser chooser) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  shell.chooser = std::move(chooser);
}

bool SetInputContext(window::Handle window, uint32_t feature, std::u16string_view value) {
  if (!window::IsWindow(window) || feature != kInputContextClass) return false;
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  shell.inputContexts[window] = value;
  return true;
}

std::u16string InputContext(window::Handle window) {
  Shell& shell = Get();
  std::lock_guard<std::mutex> guard(shell.lock);
  auto found = shell.inputContexts.find(window);
  // An entry outlives its window in the map, so the window is checked too before its text is given
  // out.
  return found == shell.inputContexts.end() || !window::IsWindow(window) ? std::u16string() : found->second;
}

}  // namespace platform::shell
