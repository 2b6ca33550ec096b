// dialog.h - dialogs made from templates, with static controls reached by their ids.
// Stands in for the phone's dialog manager, only as far as a program builds a modeless panel: a
// dialog is a top-level window whose messages go first to the program's dialog procedure (an
// answer of 0 leaves the message to the default handling, which destroys the dialog on kClose);
// its controls are "static" child windows made from the template, each with its id (GetLong
// kLongId) and its text. kInitDialog reaches the procedure once the controls exist, before the
// dialog is shown. Without a display the dialog is a model: its controls' texts and visibility are
// read back by id, and commands are given by sending kCommand with the command's id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/window.h"

namespace platform::window {

namespace msg {
constexpr uint32_t kInitDialog = 0x0110;  // lParam: the init parameter given to CreateDialog
constexpr uint32_t kHotKey = 0x0312;      // lParam: modifiers | virtual key << 16
}  // namespace msg

// The class of the controls a template makes.
constexpr char16_t kStaticClass[] = u"static";
// The id of a control that is only a label.
constexpr int32_t kStaticLabel = -1;

struct ControlTemplate {
  int32_t id = kStaticLabel;
  std::u16string text;
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool visible = true;
};

struct DialogTemplate {
  std::u16string title;
  int32_t width = 0, height = 0;
  std::vector<ControlTemplate> controls;
};

using DialogProcedure = intptr_t (*)(Handle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Makes the dialog (hidden, owned by `owner` when one is given) and its controls, then sends
// kInitDialog. Null when the procedure is null or a window can't be made.
PLATFORM_API Handle CreateDialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure,
                                 intptr_t initParam = 0, Handle owner = nullptr);
// The control of the dialog with that id; null when there is none.
PLATFORM_API Handle GetDlgItem(Handle dialog, int32_t id);
PLATFORM_API bool SetDlgItemText(Handle dialog, int32_t id, std::u16string_view text);
PLATFORM_API std::u16string GetDlgItemText(Handle dialog, int32_t id);

// Gives a message of the calling thread's loop to the dialog: a key pressed that the dialog's
// soft-key bar takes over (shell.h) becomes its kHotKey; any other message for the dialog or one
// of its controls is dispatched. True when the message was the dialog's (the loop then leaves it).
PLATFORM_API bool IsDialogMessage(Handle dialog, const Message& message);

}  // namespace platform::window
