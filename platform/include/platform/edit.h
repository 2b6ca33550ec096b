// edit.h - the edit control (window class "EDIT").
// Stands in for the phone's edit control as far as native windows inside the scene use it: its
// text (the window text), a selection with the caret at its end, single or multi-line (lines end
// at "\r\n" or "\n"; there is no word wrapping), a password character, a text limit, digits only,
// line queries, the formatting rectangle, a font, copy, cut, paste, clear, undo of the last change,
// typing (kChar; kKeyDown for the arrows, Home, End and Delete) and a tap that puts the caret. A
// surrogate pair and a "\r\n" are one character: Backspace, Delete and the arrows take them whole
// and the caret never stands inside one. The text scrolls sideways to keep the caret in view.
// It paints into the context it is given (wParam of kPaint; otherwise through BeginPaint): it asks
// its parent for the colours with kCtlColorEdit (the brush answered fills the background, the null
// brush none; without an answer white), draws its text with the context's text colour, and a border
// with kStyleBorder; the selection and the caret show while it has the focus. After each change of
// the text it tells its parent with kCommand (wParam: the control's id | code << 16, lParam: the
// control): kUpdate, then kChange.
// The class exists in every process without being registered.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/window.h"

namespace platform::edit {

constexpr char16_t kClassName[] = u"EDIT";

// Styles.
constexpr uint32_t kMultiLine = 0x0004;
constexpr uint32_t kPassword = 0x0020;
constexpr uint32_t kAutoVScroll = 0x0040;
constexpr uint32_t kAutoHScroll = 0x0080;
constexpr uint32_t kNumber = 0x2000;

// Messages.
namespace msg {
constexpr uint32_t kGetSel = 0x00B0;  // wParam, lParam: uint32_t* start and end (each may be 0); answers start | end << 16
constexpr uint32_t kSetSel = 0x00B1;  // wParam: start, lParam: end (-1: the end of the text; start -1: no selection)
constexpr uint32_t kGetRect = 0x00B2;         // lParam: window::Rect*, the formatting rectangle
constexpr uint32_t kGetLineCount = 0x00BA;
constexpr uint32_t kLineIndex = 0x00BB;       // wParam: line (-1: the caret's); answers its first character or -1
constexpr uint32_t kLimitText = 0x00C5;       // wParam: the limit (0: the largest)
constexpr uint32_t kCanUndo = 0x00C6;
constexpr uint32_t kUndo = 0x00C7;
constexpr uint32_t kLineFromChar = 0x00C9;    // wParam: character (-1: the caret's); answers the line
constexpr uint32_t kSetPasswordChar = 0x00CC;  // wParam: the character, 0 for none
constexpr uint32_t kGetLimitText = 0x00D5;
}  // namespace msg

// Notification codes, in the high word of kCommand's wParam.
constexpr uint16_t kChange = 0x0300;
constexpr uint16_t kUpdate = 0x0400;

// Virtual keys the control reads.
namespace key {
constexpr uint8_t kBack = 0x08;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEnd = 0x23;
constexpr uint8_t kHome = 0x24;
constexpr uint8_t kLeft = 0x25;
constexpr uint8_t kUp = 0x26;
constexpr uint8_t kRight = 0x27;
constexpr uint8_t kDown = 0x28;
constexpr uint8_t kDelete = 0x2E;
}  // namespace key

// The control's window procedure (what subclassing procedures pass on to).
PLATFORM_API intptr_t Procedure(window::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace platform::edit
