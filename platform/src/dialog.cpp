// dialog.cpp - dialogs from templates: the dialog class, whose procedure hands each message to the
// program's dialog procedure first, the static controls kept by id, and the dialog's share of the
// loop.
#include "platform/dialog.h"

#include <map>
#include <mutex>

#include "platform/shell.h"
#include "window_state.h"

namespace platform::window {
namespace {

// Builds a dialog window and its static controls from a template and routes messages to the
// program's procedure. A record per dialog, in a map under a lock, holds that procedure and the
// controls by id; CreateDialog adds it and kDestroy removes it. The lock is let go before a
// procedure is called, so the program may use the dialog functions from inside its own.
constexpr char16_t kDialogClass[] = u"dialog";

struct DialogRecord {
  DialogProcedure procedure = nullptr;
  std::map<int32_t, Handle> controls;  // by id; labels are not kept
};

struct Dialogs {
  std::mutex lock;
  std::map<Handle, DialogRecord> records;
};

Dialogs& TheDialogs() {
  static Dialogs dialogs;
  return dialogs;
}

DialogProcedure ProcedureOf(Handle dialog) {
  Dialogs& dialogs = TheDialogs();
  std::lock_guard<std::mutex> guard(dialogs.lock);
  const auto found = dialogs.records.find(dialog);
  return found == dialogs.records.end() ? nullptr : found->second.procedure;
}

intptr_t DialogClassProcedure(Handle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const DialogProcedure procedure = ProcedureOf(dialog);
  // Before the record exists and after it is gone there is no procedure, and the message goes
  // straight to DefaultProcedure.
  const intptr_t answer = procedure ? procedure(dialog, message, wParam, lParam) : 0;
  // The record goes only after the program's procedure has seen the message, so it can still reach
  // its controls by id while it cleans up.
  if (message == msg::kDestroy) {
    Dialogs& dialogs = TheDialogs();
    std::lock_guard<std::mutex> guard(dialogs.lock);
    dialogs.records.erase(dialog);
  }
  // An answer of 0 means the program did not handle the message, so the default handling follows;
  // any other answer is final.
  return answer ? answer : DefaultProcedure(dialog, message, wParam, lParam);
}

// The classes are the process's, registered on first use.
void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClass({kDialogClass, &DialogClassProcedure, 0});
    RegisterClass({kStaticClass, &DefaultProcedure, 0});
  });
}

bool IsOfDialog(Handle window, Handle dialog) {
  // Climbs the parents starting with the window itself, so the dialog counts as its own; a null
  // window gives false.
  for (; window; window = Parent(window))
    if (window == dialog) return true;
  return false;
}

}  // namespace

Handle CreateDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure, intptr_t initParam,
                    Handle owner) {
  if (!procedure || (owner && !IsWindow(owner))) return nullptr;
  RegisterClasses();
  Handle dialog = Create(kDialogClass, dialogTemplate.title, 0, 0, 0, dialogTemplate.width, dialogTemplate.height,
                         nullptr, nullptr);
  if (!dialog) return nullptr;
  {
    detail::State& state = detail::State::Get();
    std::lock_guard<std::mutex> guard(state.lock);
    state.Find(dialog)->ownerWindow = owner;
  }
  // Filled here and stored only once the controls are made. A failure part way therefore leaves no
  // record behind, and the program's procedure never hears of that dialog.
  DialogRecord record{procedure, {}};
  for (const ControlTemplate& control : dialogTemplate.controls) {
    Handle made = Create(kStaticClass, control.text, kStyleChild | (control.visible ? kStyleVisible : 0), control.x,
                         control.y, control.width, control.height, dialog, nullptr);
    if (!made) {
      Destroy(dialog);
      return nullptr;
    }
    SetLong(made, kLongId, control.id);
    // emplace keeps the first control when an id occurs twice.
    if (control.id != kStaticLabel) record.controls.emplace(control.id, made);
  }
  {
    Dialogs& dialogs = TheDialogs();
    std::lock_guard<std::mutex> guard(dialogs.lock);
    dialogs.records[dialog] = std::move(record);
  }
  // Sent after the record is stored, so GetDlgItem already finds the controls while the program
  // initialises. Its answer is not used.
  Send(dialog, msg::kInitDialog, 0, initParam);
  return dialog;
}

Handle GetDlgItem(Handle dialog, int32_t id) {
  Dialogs& dialogs = TheDialogs();
  std::lock_guard<std::mutex> guard(dialogs.lock);
  const auto found = dialogs.records.find(dialog);
  if (found == dialogs.records.end()) return nullptr;
  const auto control = found->second.controls.find(id);
  return control == found->second.controls.end() ? nullptr : control->second;
}

bool SetDlgItemText(Handle dialog, int32_t id, std::u16string_view text) {
  Handle control = GetDlgItem(dialog, id);
  return control && SetText(control, text);
}

std::u16string GetDlgItemText(Handle dialog, int32_t id) {
  Handle control = GetDlgItem(dialog, id);
  return control ? GetText(control) : std::u16string();
}

bool IsDialogMessage(Handle dialog, const Message& message) {
  if (!IsWindow(dialog) || !IsOfDialog(message.window, dialog)) return false;
  const bool key = message.message == msg::kKeyDown || message.message == msg::kKeyUp;
  // Both the press and the release of a taken-over key are swallowed, but only the press sends
  // kHotKey, with the key code in the high word of lParam: 0x26 gives 0x00260000.
  if (key && shell::TakesOverKey(dialog, static_cast<uint32_t>(message.wParam))) {
    if (message.message == msg::kKeyDown)
      Send(dialog, msg::kHotKey, 0, static_cast<intptr_t>((message.wParam & 0xFFFF) << 16));
    return true;
  }
  // The message is dispatched here, so a loop that gets true must not dispatch it again.
  Dispatch(message);
  return true;
}

}  // namespace platform::window
