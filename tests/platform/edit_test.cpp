// Tests of the edit control: a table of messages over text and selection (typing, keys, edit
// commands with the clipboard, undo, limits, digits only, surrogate pairs and line breaks as one
// character), line queries, notifications and the colour request of its parent, painting into a
// given context, and scrolling sideways to keep the caret in view.
#include "platform/edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/shell.h"
#include "support/MessagePump.h"

namespace {

namespace edit = platform::edit;
namespace gdi = platform::gdi;
namespace shell = platform::shell;
namespace window = platform::window;

std::vector<uint16_t> g_notifications;
gdi::Object g_brush = nullptr;

intptr_t Parent(window::Handle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == window::msg::kCommand) g_notifications.push_back(window::HighWord(wParam));
  if (message == window::msg::kCtlColorEdit && g_brush) {
    gdi::SetTextColour(reinterpret_cast<gdi::Dc>(wParam), gdi::Rgb(0, 0, 255));
    return reinterpret_cast<intptr_t>(g_brush);
  }
  return window::DefaultProcedure(w, message, wParam, lParam);
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window::RegisterClass({u"EditParent", Parent, 0});
    m_parent = window::Create(u"EditParent", u"", window::kStyleVisible, 0, 0, 200, 100, nullptr, nullptr);
    g_notifications.clear();
    g_brush = nullptr;
  }
  void TearDown() override {
    window::Destroy(m_parent);
    t7test::PumpPending();
  }
  window::Handle Make(std::u16string_view text, uint32_t style = 0) {
    return window::Create(edit::kClassName, text, window::kStyleChild | window::kStyleVisible | style, 0, 0, 120, 60,
                          m_parent, nullptr);
  }
  static std::pair<uint32_t, uint32_t> Selection(window::Handle e) {
    uint32_t start = 0, end = 0;
    window::Send(e, edit::msg::kGetSel, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
    return {start, end};
  }
  window::Handle m_parent = nullptr;
};

struct Case {
  const char* name;
  std::u16string text;
  uint32_t style;
  intptr_t selStart, selEnd;
  uint32_t message;
  uintptr_t wParam;
  std::u16string clipboard;  // before the message
  std::u16string expectText;
  uint32_t expectStart, expectEnd;
};

TEST_F(EditTest, MessagesOverTextAndSelection) {
  namespace wm = window::msg;
  const Case cases[] = {
      {"typing replaces the selection", u"abcd", 0, 1, 3, wm::kChar, u'x', u"", u"axd", 2, 2},
      {"backspace deletes before the caret", u"abcd", 0, 2, 2, wm::kChar, edit::key::kBack, u"", u"acd", 1, 1},
      {"backspace takes a line break whole", u"a\r\nb", edit::kMultiLine, 3, 3, wm::kChar, edit::key::kBack, u"", u"ab", 1, 1},
      {"return breaks a multi-line box", u"ab", edit::kMultiLine, 1, 1, wm::kChar, u'\r', u"", u"a\r\nb", 3, 3},
      {"return does nothing on one line", u"ab", 0, 1, 1, wm::kChar, u'\r', u"", u"ab", 1, 1},
      {"digits only refuses letters", u"12", edit::kNumber, 2, 2, wm::kChar, u'a', u"", u"12", 2, 2},
      {"digits only takes digits", u"12", edit::kNumber, 2, 2, wm::kChar, u'3', u"", u"123", 3, 3},
      {"left moves the caret", u"abc", 0, 2, 2, wm::kKeyDown, edit::key::kLeft, u"", u"abc", 1, 1},
      {"end goes to the line's end", u"ab\r\ncd", edit::kMultiLine, 0, 0, wm::kKeyDown, edit::key::kEnd, u"", u"ab\r\ncd", 2, 2},
      {"down keeps the column", u"abc\r\nde", edit::kMultiLine, 2, 2, wm::kKeyDown, edit::key::kDown, u"", u"abc\r\nde", 7, 7},
      {"delete removes after the caret", u"abc", 0, 0, 0, wm::kKeyDown, edit::key::kDelete, u"", u"bc", 0, 0},
      {"clear removes the selection", u"abcd", 0, 0, 2, wm::kClear, 0, u"", u"cd", 0, 0},
      {"cut removes the selection", u"abcd", 0, 1, 2, wm::kCut, 0, u"", u"acd", 1, 1},
      {"paste inserts the clipboard", u"ad", 0, 1, 1, wm::kPaste, 0, u"bc", u"abcd", 3, 3},
      {"paste on one line stops at a break", u"", 0, 0, 0, wm::kPaste, 0, u"x\r\ny", u"x", 1, 1},
      {"select all", u"abc", 0, 0, -1, edit::msg::kGetLineCount, 0, u"", u"abc", 0, 3},
      // A surrogate pair (U+1F600) is one character.
      {"backspace takes a pair whole", u"a\U0001F600", 0, 3, 3, wm::kChar, edit::key::kBack, u"", u"a", 1, 1},
      {"delete takes a pair whole", u"a\U0001F600b", 0, 1, 1, wm::kKeyDown, edit::key::kDelete, u"", u"ab", 1, 1},
      {"left steps over a pair", u"a\U0001F600", 0, 3, 3, wm::kKeyDown, edit::key::kLeft, u"", u"a\U0001F600", 1, 1},
      {"right steps over a pair", u"a\U0001F600", 0, 1, 1, wm::kKeyDown, edit::key::kRight, u"", u"a\U0001F600", 3, 3},
      {"down stops before a pair", u"ab\r\n\U0001F600c", edit::kMultiLine, 1, 1, wm::kKeyDown, edit::key::kDown, u"",
       u"ab\r\n\U0001F600c", 4, 4},
      {"right steps over a line break", u"a\r\nb", edit::kMultiLine, 1, 1, wm::kKeyDown, edit::key::kRight, u"",
       u"a\r\nb", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window::Handle e = Make(c.text, c.style);
    ASSERT_NE(e, nullptr);
    window::Send(e, edit::msg::kSetSel, c.selStart, c.selEnd);
    if (!c.clipboard.empty()) {
      shell::OpenClipboard(nullptr);
      shell::EmptyClipboard();
      shell::SetClipboardText(c.clipboard);
      shell::CloseClipboard();
    }
    window::Send(e, c.message, c.wParam, 0);
    EXPECT_EQ(window::GetText(e), c.expectText);
    EXPECT_EQ(Selection(e), std::make_pair(c.expectStart, c.expectEnd));
    window::Destroy(e);
  }
}

TEST_F(EditTest, ChangesNotifyTheParentAndUndoTakesTheLastOneBack) {
  window::Handle e = Make(u"ab");
  EXPECT_EQ(window::Send(e, edit::msg::kCanUndo, 0, 0), 0);
  window::Send(e, edit::msg::kSetSel, 2, 2);
  window::Send(e, window::msg::kChar, u'c', 0);
  EXPECT_EQ(g_notifications, (std::vector<uint16_t>{edit::kUpdate, edit::kChange}));
  window::Send(e, window::msg::kKeyDown, edit::key::kLeft, 0);  // moving tells nothing
  EXPECT_EQ(g_notifications.size(), 2u);
  EXPECT_EQ(window::Send(e, edit::msg::kCanUndo, 0, 0), 1);
  window::Send(e, window::msg::kUndo, 0, 0);
  EXPECT_EQ(window::GetText(e), u"ab");
  window::SetText(e, u"new");
  EXPECT_EQ(g_notifications.size(), 6u);
  EXPECT_EQ(window::Send(e, edit::msg::kCanUndo, 0, 0), 0);

  window::Send(e, edit::msg::kLimitText, 4, 0);
  EXPECT_EQ(window::Send(e, edit::msg::kGetLimitText, 0, 0), 4);
  window::Send(e, edit::msg::kSetSel, 3, 3);
  window::Send(e, window::msg::kChar, u'x', 0);
  window::Send(e, window::msg::kChar, u'y', 0);
  EXPECT_EQ(window::GetText(e), u"newx");
  // Room for half of a surrogate pair takes none of it.
  window::Send(e, edit::msg::kLimitText, 5, 0);
  shell::OpenClipboard(nullptr);
  shell::EmptyClipboard();
  shell::SetClipboardText(u"\U0001F600");
  shell::CloseClipboard();
  window::Send(e, window::msg::kPaste, 0, 0);
  EXPECT_EQ(window::GetText(e), u"newx");
  // Copy keeps the selection on the clipboard; a password box gives nothing away.
  window::Send(e, edit::msg::kSetSel, 0, 3);
  window::Send(e, window::msg::kCopy, 0, 0);
  std::u16string clip;
  shell::OpenClipboard(nullptr);
  shell::GetClipboardText(&clip);
  shell::CloseClipboard();
  EXPECT_EQ(clip, u"new");
  window::Send(e, edit::msg::kSetPasswordChar, u'*', 0);
  window::Send(e, edit::msg::kSetSel, 0, 1);
  window::Send(e, window::msg::kCopy, 0, 0);
  shell::OpenClipboard(nullptr);
  shell::GetClipboardText(&clip);
  shell::CloseClipboard();
  EXPECT_EQ(clip, u"new");
}

TEST_F(EditTest, LineQueriesAndFormattingRectangle) {
  window::Handle e = Make(u"one\r\ntwo\r\nthree", edit::kMultiLine | window::kStyleBorder);
  EXPECT_EQ(window::Send(e, edit::msg::kGetLineCount, 0, 0), 3);
  EXPECT_EQ(window::Send(e, edit::msg::kLineIndex, 2, 0), 10);
  EXPECT_EQ(window::Send(e, edit::msg::kLineIndex, 3, 0), -1);
  EXPECT_EQ(window::Send(e, edit::msg::kLineFromChar, 6, 0), 1);
  window::Send(e, edit::msg::kSetSel, 12, 12);
  EXPECT_EQ(window::Send(e, edit::msg::kLineIndex, static_cast<uintptr_t>(-1), 0), 10);
  EXPECT_EQ(window::Send(e, edit::msg::kLineFromChar, static_cast<uintptr_t>(-1), 0), 2);
  window::Rect r;
  window::Send(e, edit::msg::kGetRect, 0, reinterpret_cast<intptr_t>(&r));
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.right, 118);
  window::Handle single = Make(u"a\r\nb");
  EXPECT_EQ(window::Send(single, edit::msg::kGetLineCount, 0, 0), 1);
}

// A 120 x 60 top-down 5-6-5 bitmap in a memory context, the size of the controls made here.
struct Canvas {
  Canvas() {
    gdi::BitmapInfo info;
    info.width = 120;
    info.height = -60;
    dib = gdi::CreateDibSection(dc, info, &bits);
    old = gdi::SelectObject(dc, dib);
  }
  ~Canvas() {
    gdi::SelectObject(dc, old);
    gdi::DeleteObject(dib);
    gdi::DeleteDc(dc);
  }
  const uint16_t* Pixels() const { return static_cast<const uint16_t*>(bits); }
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  void* bits = nullptr;
  gdi::Object dib = nullptr, old = nullptr;
};

TEST_F(EditTest, PaintsWithTheParentsBrushAndColourIntoTheGivenContext) {
  window::Handle e = Make(u"WWWW");
  g_brush = gdi::CreateSolidBrush(gdi::Rgb(255, 0, 0));
  Canvas canvas;
  gdi::Dc dc = canvas.dc;
  window::Send(e, window::msg::kPaint, reinterpret_cast<uintptr_t>(dc), 0);
  const uint16_t* pixels = canvas.Pixels();
  EXPECT_EQ(pixels[59 * 120 + 119], 0xF800);  // the background is the parent's brush
  int blueish = 0;  // the text is the parent's colour
  for (int i = 0; i < 120 * 20; ++i) blueish += (pixels[i] & 0x1F) > 0x10 && (pixels[i] >> 11) < 0x10;
  EXPECT_GT(blueish, 10);
  // Password characters are drawn in place of the text: "*" covers less than "W".
  window::Send(e, edit::msg::kSetPasswordChar, u'*', 0);
  window::Send(e, window::msg::kPaint, reinterpret_cast<uintptr_t>(dc), 0);
  int starred = 0;
  for (int i = 0; i < 120 * 20; ++i) starred += (pixels[i] & 0x1F) > 0x10 && (pixels[i] >> 11) < 0x10;
  EXPECT_LT(starred, blueish);
  window::Destroy(e);
  gdi::DeleteObject(g_brush);
}

}  // namespace

// The selection (white on the highlight) and the caret (a one-pixel bar) show only while the control
// has the focus, and the caret only while it is not hidden.
TEST_F(EditTest, TheSelectionAndTheCaretShowOnlyWithTheFocus) {
  struct Case {
    const char* name;
    bool focused;
    bool caretHidden;
    intptr_t selStart, selEnd;
    bool highlight, caret;
  };
  const Case cases[] = {
      {"focused, a selection", true, false, 0, 2, true, false},
      {"not focused, a selection", false, false, 0, 2, false, false},
      {"focused, the caret after the text", true, false, 2, 2, false, true},
      {"focused, the caret hidden", true, true, 2, 2, false, false},
      {"not focused, the caret", false, false, 2, 2, false, false},
  };
  Canvas canvas;
  gdi::Dc dc = canvas.dc;
  const uint16_t* pixels = canvas.Pixels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window::Handle e = Make(u"ab");
    window::Send(e, edit::msg::kSetSel, static_cast<uintptr_t>(c.selStart), c.selEnd);
    window::SetFocus(c.focused ? e : m_parent);
    if (c.caretHidden) window::HideCaret(e);
    window::Send(e, window::msg::kPaint, reinterpret_cast<uintptr_t>(dc), 0);
    int highlight = 0, black = 0;
    int blackRight = -1;  // the rightmost column with a black pixel
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 120; ++x) {
        const uint16_t p = pixels[y * 120 + x];
        highlight += p == 0x0010;  // navy in 5-6-5
        if (p == 0) {
          ++black;
          blackRight = std::max(blackRight, x);
        }
      }
    EXPECT_EQ(highlight > 20, c.highlight);
    if (c.highlight) {
      EXPECT_EQ(black, 0) << "the selected text is white";
    }
    // The caret stands after the glyphs: a column right of them that is black from top to bottom of
    // the line.
    bool bar = blackRight > 0;
    for (int y = 1; bar && y < 14; ++y) bar = pixels[y * 120 + blackRight] == 0;
    EXPECT_EQ(bar, c.caret);
    window::Destroy(e);
  }
}

// Text typed past the control's width scrolls it sideways so that the caret stays in view; a tap
// then finds the character under it in the scrolled text, and Home scrolls back to the start.
TEST_F(EditTest, TheTextScrollsSidewaysToKeepTheCaretInView) {
  window::Handle e = Make(u"");
  window::SetFocus(e);
  Canvas canvas;
  const uint16_t* pixels = canvas.Pixels();
  // The leftmost and rightmost columns that are black from the line's top to its bottom: the caret.
  const auto caret = [&] {
    window::Send(e, window::msg::kPaint, reinterpret_cast<uintptr_t>(canvas.dc), 0);
    std::vector<int> columns;
    for (int x = 0; x < 120; ++x) {
      bool bar = true;
      for (int y = 2; bar && y < 14; ++y) bar = pixels[y * 120 + x] == 0;
      if (bar) columns.push_back(x);
    }
    return columns;
  };
  for (int i = 0; i < 40; ++i) window::Send(e, window::msg::kChar, u'w', 0);
  const std::vector<int> atEnd = caret();
  ASSERT_EQ(atEnd.size(), 1u) << "the caret is in view";
  EXPECT_GT(atEnd[0], 100);
  window::Send(e, window::msg::kLButtonDown, 0, window::MakeLong(static_cast<uint16_t>(atEnd[0]), 8));
  EXPECT_EQ(Selection(e), std::make_pair(40u, 40u)) << "a tap at the caret's place";
  window::Send(e, window::msg::kKeyDown, edit::key::kHome, 0);
  EXPECT_EQ(caret(), std::vector<int>{1});
  window::Send(e, window::msg::kKeyDown, edit::key::kEnd, 0);
  EXPECT_EQ(caret(), atEnd);
  window::Destroy(e);
}
