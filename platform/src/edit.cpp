// edit.cpp - the edit control: its state per window, the editing operations, the messages and
// how it paints.
#include "platform/edit.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gdi.h"
#include "platform/shell.h"

namespace platform::edit {
namespace {

using window::Handle;

// Implements a text box, single or multi-line, as a window procedure over a record per window.
// Procedure takes the messages and hands them to the editing functions, which copy the record with
// Read, change the copy and store it with Write; Write also scrolls the caret into view.
// Repainting and notices to the parent come after the store, because the parent may send messages
// back that read or change the same record. Painting and hit testing derive the lines from the
// text each time.
constexpr uint32_t kLargestLimit = 0x7FFFFFFE;

// Positions count UTF-16 units from the start of the whole text, not of a line. The font belongs
// to whoever set it: the control selects it but does not delete it.
struct Control {
  std::u16string text;
  uint32_t selStart = 0, selEnd = 0;  // the caret is at selEnd
  uint32_t limit = kLargestLimit;
  char16_t passwordChar = 0;
  gdi::Object font = nullptr;
  // One step of undo: undoText, undoStart and undoEnd hold the state before the last edit and mean
  // something only while canUndo is true.
  bool canUndo = false;
  std::u16string undoText;
  uint32_t undoStart = 0, undoEnd = 0;
  int32_t scrollX = 0;  // pixels of the text left of the formatting rectangle
};

std::mutex g_lock;
std::map<Handle, Control> g_controls;

// The control's state, copied out and written back, so no lock is held while messages go out.
Control Read(Handle window) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto found = g_controls.find(window);
  // A window without a record reads as an empty control with default settings.
  return found == g_controls.end() ? Control() : found->second;
}

uint32_t Style(Handle window) { return static_cast<uint32_t>(window::GetLong(window, window::kLongStyle)); }

// The first character of each line.
std::vector<uint32_t> LineStarts(const std::u16string& text, bool multiLine) {
  std::vector<uint32_t> starts{0};
  if (!multiLine) return starts;
  for (uint32_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') starts.push_back(i + 1);
  return starts;
}

uint32_t LineOf(const std::vector<uint32_t>& starts, uint32_t position) {
  return static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin() - 1);
}

// The line's characters without its break.
std::u16string LineText(const std::u16string& text, const std::vector<uint32_t>& starts, uint32_t line) {
  const uint32_t begin = starts[line];
  uint32_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : static_cast<uint32_t>(text.size());
  if (end > begin && text[end - 1] == u'\r') --end;
  return text.substr(begin, end - begin);
}

// Characters: a surrogate pair, and a line break "\r\n", are one character of two units; the caret
// never stands between them.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// In "a\r\nb" only position 2 is inside a character. Both ends of the text count as outside, so
// neither index can leave it.
bool InsideCharacter(const std::u16string& text, uint32_t at) {
  if (at == 0 || at >= text.size()) return false;
  return (IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at])) || (text[at - 1] == u'\r' && text[at] == u'\n');
}
// The start of the character that holds `at`.
uint32_t CharacterStart(const std::u16string& text, uint32_t at) {
  at = std::min<uint32_t>(at, static_cast<uint32_t>(text.size()));
  return InsideCharacter(text, at) ? at - 1 : at;
}
uint32_t PreviousCharacter(const std::u16string& text, uint32_t at) {
  // From position 3 in "a\r\nb" one step back is 2, which lies inside the break, so the result is
  // 1.
  return at == 0 ? 0 : CharacterStart(text, at - 1);
}
uint32_t NextCharacter(const std::u16string& text, uint32_t at) {
  if (at >= text.size()) return static_cast<uint32_t>(text.size());
  // From position 1 in "a\r\nb" the next unit is inside the break, so the step is two units, to 3.
  return InsideCharacter(text, at + 1) ? at + 2 : at + 1;
}

// A line as it is drawn: the password character in place of each of its units.
std::u16string ShownLine(const Control& c, const std::vector<uint32_t>& starts, uint32_t line) {
  std::u16string shown = LineText(c.text, starts, line);
  // The length stays the same, so positions in the real text also fit the masked line when it is
  // measured or tapped.
  if (c.passwordChar) shown.assign(shown.size(), c.passwordChar);
  return shown;
}

window::Rect FormattingRect(Handle window) {
  window::Rect r;
  window::GetClientRect(window, &r);
  const int32_t inset = (Style(window) & window::kStyleBorder) ? 2 : 1;
  // The far edges are held at the near ones, so a window smaller than its insets gives an empty
  // rectangle and not an inverted one.
  return {r.left + inset, r.top + inset, std::max(r.left + inset, r.right - inset),
          std::max(r.top + inset, r.bottom - inset)};
}

int32_t LineHeight(gdi::Dc dc) {
  gdi::TextMetrics metrics;
  // The result is above 0 even when the metrics fail; PositionAt divides by it.
  return gdi::GetTextMetrics(dc, &metrics) && metrics.height > 0 ? metrics.height : 16;
}

// The width of a text in the context's font.
int32_t Extent(gdi::Dc dc, std::u16string_view text) {
  gdi::Size size;
  return text.empty() || !gdi::GetTextExtentExPoint(dc, text, 0, nullptr, nullptr, &size) ? 0 : size.cx;
}

// Scrolls the text sideways just as far as brings the caret into the formatting rectangle, and
// no farther left than keeps the caret's line filling it.
void KeepCaretInView(Handle window, Control& c) {
  const auto starts = LineStarts(c.text, Style(window) & kMultiLine);
  const uint32_t line = LineOf(starts, c.selEnd);
  const std::u16string shown = ShownLine(c, starts, line);
  const window::Rect format = FormattingRect(window);
  const int32_t last = std::max(0, format.right - format.left - 1);  // the caret's rightmost place
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  if (c.font) gdi::SelectObject(dc, c.font);
  // The caret can stand past the visible characters, inside the line's break, so the count is cut
  // to what is shown.
  const std::u16string_view beforeCaret =
      std::u16string_view(shown).substr(0, std::min<size_t>(c.selEnd - starts[line], shown.size()));
  const int32_t caret = Extent(dc, beforeCaret);
  const int32_t width = Extent(dc, shown);
  gdi::DeleteDc(dc);
  // After text is removed this pulls the line back so that no gap stays at the right; a line that
  // fits entirely goes back to 0.
  c.scrollX = std::min(c.scrollX, std::max(0, width - last));
  // With 100 pixels of room `last` is 99. A caret at 300 at the end of a 300 pixel line moves the
  // scroll from 0 to 201; moving the caret back to 150 then lowers it to 150, which puts the caret
  // at the left edge.
  c.scrollX = std::clamp(c.scrollX, std::max(0, caret - last), caret);
}

void Write(Handle window, Control control) {
  // Done before the lock is taken, since measuring calls into the window and drawing code.
  KeepCaretInView(window, control);
  std::lock_guard<std::mutex> guard(g_lock);
  g_controls[window] = std::move(control);
}

void Notify(Handle window, uint16_t code) {
  const uintptr_t id = static_cast<uint16_t>(window::GetLong(window, window::kLongId));
  // The id goes in the low word and the code in the high word, with the control's handle as
  // lParam. Without a parent nobody is told.
  if (Handle parent = window::Parent(window))
    window::Send(parent, window::msg::kCommand, id | uintptr_t(code) << 16, reinterpret_cast<intptr_t>(window));
}

// Replaces the selection by `insert` (cut to the limit), keeping the text before for undo.
void ReplaceSelection(Handle window, std::u16string insert, bool keepUndo = true) {
  Control c = Read(window);
  const uint32_t from = std::min(c.selStart, c.selEnd), to = std::max(c.selStart, c.selEnd);
  // The limit applies to what stays plus what comes in. With a limit of 10, 8 units of text and 2
  // of them selected, 6 stay and at most 4 of the new ones fit.
  const size_t kept = c.text.size() - (to - from);
  if (kept >= c.limit) {
    // No room is left, as when the limit was set below the present length. The selection is still
    // deleted.
    insert.clear();
  } else if (insert.size() > c.limit - kept) {
    insert.resize(c.limit - kept);
    if (IsHighSurrogate(insert.back())) insert.pop_back();  // no half character
  }
  // Nothing would change, so the undo state is left alone and the parent gets no notice.
  if (insert.empty() && from == to) return;
  if (keepUndo) {
    c.undoText = c.text;
    c.undoStart = c.selStart;
    c.undoEnd = c.selEnd;
    c.canUndo = true;
  }
  c.text.replace(from, to - from, insert);
  // The caret ends up behind the inserted text with nothing selected.
  c.selStart = c.selEnd = from + static_cast<uint32_t>(insert.size());
  Write(window, c);
  window::Invalidate(window, false);
  Notify(window, kUpdate);
  Notify(window, kChange);
}

void Select(Handle window, intptr_t start, intptr_t end) {
  Control c = Read(window);
  const auto size = static_cast<intptr_t>(c.text.size());
  // A negative start drops the selection and leaves the caret where it is.
  if (start < 0) {
    c.selStart = c.selEnd;
  } else {
    // A negative end means the end of the text, so 0 and -1 select everything.
    if (end < 0 || end > size) end = size;
    c.selStart = static_cast<uint32_t>(std::min(start, size));
    c.selEnd = static_cast<uint32_t>(end);
    // Ends given in reverse are put in order, so 7 and 3 select from 3 to 7 with the caret at 7.
    if (c.selStart > c.selEnd) std::swap(c.selStart, c.selEnd);
  }
  Write(window, c);
  window::Invalidate(window, false);
}

void MoveCaret(Handle window, uint32_t position) {
  Control c = Read(window);
  // A position inside a surrogate pair or a line break moves back to its start, and any selection
  // is dropped.
  c.selStart = c.selEnd = CharacterStart(c.text, position);
  Write(window, c);
  window::Invalidate(window, false);
}

std::u16string Selected(const Control& c) {
  const uint32_t from = std::min(c.selStart, c.selEnd), to = std::max(c.selStart, c.selEnd);
  return c.text.substr(from, to - from);
}

void CopySelection(Handle window) {
  const Control c = Read(window);
  const std::u16string selected = Selected(c);
  // With a password character set nothing is copied, and the clipboard keeps what it had, as it
  // does when the selection is empty.
  if (selected.empty() || c.passwordChar || !shell::OpenClipboard(window)) return;
  shell::EmptyClipboard();
  shell::SetClipboardText(selected);
  shell::CloseClipboard();
}

void Paste(Handle window) {
  std::u16string text;
  if (!shell::OpenClipboard(window)) return;
  const bool got = shell::GetClipboardText(&text);
  // The clipboard is closed before the text goes in, because the edit sends notices to the parent,
  // which may want the clipboard itself.
  shell::CloseClipboard();
  if (!got) return;
  // A single-line control takes the first line only: "12\r\n34" becomes "12". Without a break
  // find_first_of gives npos and the whole text stays.
  if (!(Style(window) & kMultiLine)) text = text.substr(0, text.find_first_of(u"\r\n"));
  // One character that is not a digit refuses the whole paste; the digits are not picked out.
  if (Style(window) & kNumber && text.find_first_not_of(u"0123456789") != std::u16string::npos) return;
  ReplaceSelection(window, text);
}

void Undo(Handle window) {
  Control c = Read(window);
  if (!c.canUndo) return;
  // The present state is swapped with the saved one and canUndo stays true, so a second undo
  // brings the edit back.
  std::swap(c.text, c.undoText);
  std::swap(c.selStart, c.undoStart);
  std::swap(c.selEnd, c.undoEnd);
  Write(window, c);
  window::Invalidate(window, false);
  Notify(window, kUpdate);
  Notify(window, kChange);
}

void Type(Handle window, char16_t c) {
  const uint32_t style = Style(window);
  if (c == key::kBack) {
    Control control = Read(window);
    if (control.selStart == control.selEnd) {
      if (control.selEnd == 0) return;
      // With nothing selected, backspace first selects the character before the caret and then
      // deletes the selection. A pair or a line break thus goes as a whole, and an undo restores
      // the character selected.
      control.selStart = PreviousCharacter(control.text, control.selEnd);
      Write(window, control);
    }
    ReplaceSelection(window, u"");
  } else if (c == u'\r') {
    // Enter is stored as the two-unit break that the character functions know; a single-line
    // control ignores it.
    if (style & kMultiLine) ReplaceSelection(window, u"\r\n");
  } else if (c >= 0x20 && (!(style & kNumber) || (c >= u'0' && c <= u'9'))) {
    ReplaceSelection(window, std::u16string(1, c));
  }
}

void Key(Handle window, uint8_t code) {
  const Control c = Read(window);
  const auto starts = LineStarts(c.text, Style(window) & kMultiLine);
  const uint32_t line = LineOf(starts, c.selEnd);
  // Counted in units from the start of the line, not in pixels.
  const uint32_t column = c.selEnd - starts[line];
  const auto lineEnd = [&](uint32_t l) { return starts[l] + static_cast<uint32_t>(LineText(c.text, starts, l).size()); };
  switch (code) {
    case key::kLeft: MoveCaret(window, PreviousCharacter(c.text, c.selEnd)); break;
    case key::kRight: MoveCaret(window, NextCharacter(c.text, c.selEnd)); break;
    case key::kHome: MoveCaret(window, starts[line]); break;
    case key::kEnd: MoveCaret(window, lineEnd(line)); break;
    case key::kUp:
      // Keeps the column as far as the line above reaches: column 7 over a line of 3 characters
      // lands at its end. The column is taken from the caret at each key, so going back down
      // starts from column 3.
      if (line > 0) MoveCaret(window, std::min(starts[line - 1] + column, lineEnd(line - 1)));
      break;
    case key::kDown:
      if (line + 1 < starts.size()) MoveCaret(window, std::min(starts[line + 1] + column, lineEnd(line + 1)));
      break;
    case key::kDelete:
      // With nothing selected the character after the caret is taken. At the end of the text the
      // selection stays empty, and ReplaceSelection then does nothing.
      if (c.selStart == c.selEnd) Select(window, c.selEnd, NextCharacter(c.text, c.selEnd));
      ReplaceSelection(window, u"");
      break;
    default: break;
  }
}

// The caret's place for a tap at a point of the client area.
uint32_t PositionAt(Handle window, int32_t x, int32_t y) {
  const Control c = Read(window);
  const auto starts = LineStarts(c.text, Style(window) & kMultiLine);
  const window::Rect format = FormattingRect(window);
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  if (c.font) gdi::SelectObject(dc, c.font);
  const int32_t height = LineHeight(dc);
  // A point above the text counts as the first line and one below it as the last.
  const uint32_t line = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, (y - format.top) / height)),
                                           static_cast<uint32_t>(starts.size() - 1));
  const std::u16string shown = ShownLine(c, starts, line);
  int32_t fit = 0;
  gdi::Size size;
  // The point is turned into a distance from the start of the line, scrolled part included: x = 12
  // with the rectangle at 2 and a scroll of 50 asks how many characters fit in 60 pixels.
  gdi::GetTextExtentExPoint(dc, shown, std::max(0, x - format.left + c.scrollX), &fit, nullptr, &size);
  gdi::DeleteDc(dc);
  return starts[line] + static_cast<uint32_t>(fit);
}

constexpr gdi::Colour kHighlight = gdi::Rgb(0, 0, 128);

window::Rect Clip(const window::Rect& r, const window::Rect& bounds) {
  return {std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
          std::min(r.bottom, bounds.bottom)};
}

void Paint(Handle window, gdi::Dc dc) {
  const Control c = Read(window);
  window::Rect client;
  window::GetClientRect(window, &client);
  gdi::Object oldFont = c.font ? gdi::SelectObject(dc, c.font) : nullptr;
  gdi::Object brush = nullptr;
  // The parent may set the text colours in the context and answer with a background brush. With no
  // parent or no brush, the colours become black on white.
  if (Handle parent = window::Parent(window))
    brush = reinterpret_cast<gdi::Object>(
        window::Send(parent, window::msg::kCtlColorEdit, reinterpret_cast<uintptr_t>(dc), reinterpret_cast<intptr_t>(window)));
  if (!brush) {
    gdi::SetTextColour(dc, gdi::Rgb(0, 0, 0));
    gdi::SetBackgroundColour(dc, gdi::Rgb(255, 255, 255));
    brush = gdi::GetStockObject(gdi::kWhiteBrush);
  }
  gdi::FillRect(dc, client, brush);
  const window::Rect format = FormattingRect(window);
  const int32_t height = LineHeight(dc);
  const auto starts = LineStarts(c.text, Style(window) & kMultiLine);
  // The selection and the caret show while the control has the focus.
  const bool focused = window::GetFocus() == window;
  const uint32_t from = std::min(c.selStart, c.selEnd), to = std::max(c.selStart, c.selEnd);
  const uint32_t caretLine = LineOf(starts, c.selEnd);
  const int32_t left = format.left - c.scrollX;  // where the lines begin
  for (uint32_t line = 0; line < starts.size(); ++line) {
    const std::u16string shown = ShownLine(c, starts, line);
    const int32_t y = format.top + int32_t(line) * height;
    // The whole line is drawn first in normal colours; the selected run is then painted over it.
    // Clipping to the formatting rectangle cuts off what is scrolled out of view.
    gdi::ExtTextOut(dc, left, y, gdi::kClipped, &format, shown, nullptr);
    if (!focused) continue;
    const uint32_t begin = starts[line], end = begin + static_cast<uint32_t>(shown.size());
    // True when the selection overlaps the shown part of this line. For a line from 4 to 9 and a
    // selection from 2 to 6, the run is units 0 to 2 of the line.
    if (from < to && from < end && to > begin) {
      // The selected run in white on the highlight.
      const uint32_t a = std::max(from, begin) - begin, b = std::min(to, end) - begin;
      const int32_t x0 = left + Extent(dc, shown.substr(0, a));
      const int32_t x1 = left + Extent(dc, shown.substr(0, b));
      gdi::Object highlight = gdi::CreateSolidBrush(kHighlight);
      gdi::FillRect(dc, Clip({x0, y, x1, y + height}, format), highlight);
      gdi::DeleteObject(highlight);
      // The old colour and background mode are kept and put back below, or the following lines
      // would be drawn in white as well.
      const gdi::Colour text = gdi::SetTextColour(dc, gdi::Rgb(255, 255, 255));
      const int mode = gdi::SetBackgroundMode(dc, gdi::kTransparent);
      gdi::ExtTextOut(dc, x0, y, gdi::kClipped, &format, shown.substr(a, b - a), nullptr);
      gdi::SetBackgroundMode(dc, mode);
      gdi::SetTextColour(dc, text);
    } else if (from == to && line == caretLine && window::IsCaretShown(window)) {
      const int32_t x = left + Extent(dc, shown.substr(0, std::min<size_t>(c.selEnd - begin, shown.size())));
      gdi::FillRect(dc, Clip({x, y, x + 1, y + height}, format), gdi::GetStockObject(gdi::kBlackBrush));
    }
  }
  if (oldFont) gdi::SelectObject(dc, oldFont);
  // The frame is drawn last, over the background and the text, one pixel on each side.
  if (Style(window) & window::kStyleBorder) {
    gdi::Object black = gdi::GetStockObject(gdi::kBlackBrush);
    const window::Rect edges[] = {{0, 0, client.right, 1},
                                  {0, client.bottom - 1, client.right, client.bottom},
                                  {0, 0, 1, client.bottom},
                                  {client.right - 1, 0, client.right, client.bottom}};
    for (const window::Rect& edge : edges) gdi::FillRect(dc, edge, black);
  }
}

}  // namespace

intptr_t Procedure(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  namespace wm = window::msg;
  switch (message) {
    case wm::kCreate: {
      Control c;
      // The text given at creation is the window's own.
      const auto length = window::DefaultProcedure(window, wm::kGetTextLength, 0, 0);
      c.text.assign(static_cast<size_t>(length) + 1, u'\0');
      c.text.resize(static_cast<size_t>(
          window::DefaultProcedure(window, wm::kGetText, c.text.size(), reinterpret_cast<intptr_t>(c.text.data()))));
      if (Style(window) & kPassword) c.passwordChar = u'*';
      Write(window, c);
      return 0;
    }
    case wm::kDestroy: {
      std::lock_guard<std::mutex> guard(g_lock);
      g_controls.erase(window);
      return 0;
    }
    case wm::kSetText: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      Control c = Read(window);
      c.text = text ? text : u"";
      c.selStart = c.selEnd = 0;
      c.canUndo = false;
      Write(window, c);
      // The window's own copy of the text is set as well. The undo state was dropped above, so an
      // undo cannot bring back text from before the replacement.
      window::DefaultProcedure(window, message, wParam, lParam);
      window::Invalidate(window, false);
      Notify(window, kUpdate);
      Notify(window, kChange);
      return 1;
    }
    case wm::kGetTextLength: return static_cast<intptr_t>(Read(window).text.size());
    case wm::kGetText: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const std::u16string text = Read(window).text;
      // The buffer's size includes the null: "hello" into 4 units gives "hel" and a null, and the
      // answer is 3.
      const size_t count = std::min<size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), count, buffer);
      buffer[count] = u'\0';
      return static_cast<intptr_t>(count);
    }
    case msg::kGetSel: {
      const Control c = Read(window);
      if (wParam) *reinterpret_cast<uint32_t*>(wParam) = c.selStart;
      if (lParam) *reinterpret_cast<uint32_t*>(lParam) = c.selEnd;
      // The answer has only 16 bits for each end, so larger positions show as 0xFFFF; the pointers
      // get the full values.
      return window::MakeLong(static_cast<uint16_t>(std::min<uint32_t>(c.selStart, 0xFFFF)),
                              static_cast<uint16_t>(std::min<uint32_t>(c.selEnd, 0xFFFF)));
    }
    case msg::kSetSel: Select(window, static_cast<intptr_t>(wParam), lParam); return 0;
    case msg::kGetRect:
      if (lParam) *reinterpret_cast<window::Rect*>(lParam) = FormattingRect(window);
      return 0;
    case msg::kGetLineCount: return static_cast<intptr_t>(LineStarts(Read(window).text, Style(window) & kMultiLine).size());
    case msg::kLineIndex: {
      const Control c = Read(window);
      const auto starts = LineStarts(c.text, Style(window) & kMultiLine);
      // A negative index asks for the line of the caret; a line past the last one answers -1.
      const auto line = static_cast<intptr_t>(wParam) < 0 ? LineOf(starts, c.selEnd) : wParam;
      return line < starts.size() ? static_cast<intptr_t>(starts[line]) : -1;
    }
    case msg::kLineFromChar: {
      const Control c = Read(window);
      const auto starts = LineStarts(c.text, Style(window) & kMultiLine);
      const intptr_t at = static_cast<intptr_t>(wParam) < 0 ? c.selEnd : static_cast<intptr_t>(wParam);
      // Positions past the end are cut to the text's length and so give the last line.
      return LineOf(starts, static_cast<uint32_t>(std::min<intptr_t>(at, c.text.size())));
    }
    case msg::kLimitText: {
      Control c = Read(window);
      // Zero asks for the largest limit. Text that is already longer is not cut; the limit acts on
      // later insertions.
      c.limit = wParam == 0 || wParam > kLargestLimit ? kLargestLimit : static_cast<uint32_t>(wParam);
      Write(window, c);
      return 0;
    }
    case msg::kGetLimitText: return static_cast<intptr_t>(Read(window).limit);
    case msg::kCanUndo: return Read(window).canUndo;
    case msg::kUndo:
    case wm::kUndo: Undo(window); return 1;
    case msg::kSetPasswordChar: {
      Control c = Read(window);
      c.passwordChar = static_cast<char16_t>(wParam);
      Write(window, c);
      window::Invalidate(window, false);
      return 0;
    }
    case wm::kSetFont: {
      Control c = Read(window);
      c.font = reinterpret_cast<gdi::Object>(wParam);
      // Storing also measures the caret's line again, so the scroll position fits the new font.
      Write(window, c);
      if (lParam) window::Invalidate(window, false);
      return 0;
    }
    case wm::kGetFont: return reinterpret_cast<intptr_t>(Read(window).font);
    case wm::kCopy: CopySelection(window); return 0;
    case wm::kCut:
      CopySelection(window);
      ReplaceSelection(window, u"");
      return 0;
    case wm::kClear: ReplaceSelection(window, u""); return 0;
    case wm::kPaste: Paste(window); return 0;
    case wm::kChar: Type(window, static_cast<char16_t>(wParam)); return 0;
    case wm::kKeyDown: Key(window, static_cast<uint8_t>(wParam)); return 0;
    case wm::kLButtonDown:
      window::SetFocus(window);
      MoveCaret(window, PositionAt(window, window::PointX(lParam), window::PointY(lParam)));
      return 0;
    case wm::kSetFocus:
    case wm::kKillFocus:
      window::Invalidate(window, false);  // the caret and the selection show only with the focus
      return window::DefaultProcedure(window, message, wParam, lParam);
    case wm::kEraseBackground: {
      window::Rect client;
      window::GetClientRect(window, &client);
      gdi::FillRect(reinterpret_cast<gdi::Dc>(wParam), client, gdi::GetStockObject(gdi::kWhiteBrush));
      return 1;
    }
    case wm::kPaint: {
      // A context handed over in wParam is painted into directly, without BeginPaint and EndPaint.
      if (wParam) {
        Paint(window, reinterpret_cast<gdi::Dc>(wParam));
        return 0;
      }
      gdi::PaintInfo paint;
      if (gdi::BeginPaint(window, &paint)) {
        Paint(window, paint.dc);
        gdi::EndPaint(window, paint);
      }
      return 0;
    }
    default: return window::DefaultProcedure(window, message, wParam, lParam);
  }
}

}  // namespace platform::edit
