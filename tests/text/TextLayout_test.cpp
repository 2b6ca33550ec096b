// Tests of line breaking with a pinned monospaced face (DejaVu Sans Mono): line starts, lengths,
// a box for every character and the extent for the break rules, the trimming rules, edit-control
// behaviour and the limits; the kinsoku rules, read once per process, in children of their own.
#include "tessel7/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/registry.h"
#include "support/SeededRegistry.h"

namespace {

namespace gdi = platform::gdi;
namespace reg = platform::registry;
using tessel7::TextLayout;
using tessel7::TextPosition;

constexpr uint32_t kWrap = TextLayout::kWordBreak;
constexpr uint32_t kSingle = TextLayout::kSingleLine;
constexpr uint32_t kEdit = TextLayout::kEditControl;
constexpr uint32_t kEnd = TextLayout::kEndEllipsis;
constexpr uint32_t kWord = TextLayout::kWordEllipsis;

// A memory context with DejaVu Sans Mono at 10 pixels, installed on the device so that no
// substitute can stand in for it.
class MonoContext {
 public:
  MonoContext() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    m_registry.Root().Write("windows/DejaVuSansMono.ttf", bytes.str());
    gdi::FontRecord record;
    record.height = -10;
    std::u16string_view face = u"DejaVu Sans Mono";
    std::copy(face.begin(), face.end(), record.faceName);
    m_font = gdi::CreateFontIndirect(record);
    m_dc = gdi::CreateCompatibleDc(nullptr);
    m_oldFont = gdi::SelectObject(m_dc, m_font);
    gdi::TextMetrics metrics;
    gdi::GetTextMetrics(m_dc, &metrics);
    m_lineHeight = metrics.height;
    m_cell = Width(u"a");
  }
  ~MonoContext() {
    gdi::SelectObject(m_dc, m_oldFont);
    gdi::DeleteObject(m_font);
    gdi::DeleteDc(m_dc);
  }
  int32_t Width(std::u16string_view text) const {
    gdi::Size size;
    gdi::GetTextExtentExPoint(m_dc, text, 0x7FFFFFFF, nullptr, nullptr, &size);
    return size.cx;
  }
  const t7test::SeededRegistry& Registry() const { return m_registry; }
  gdi::Dc Dc() const { return m_dc; }
  int32_t Cell() const { return m_cell; }
  int32_t LineHeight() const { return m_lineHeight; }

 private:
  t7test::SeededRegistry m_registry;
  gdi::Object m_font = nullptr, m_oldFont = nullptr;
  gdi::Dc m_dc = nullptr;
  int32_t m_lineHeight = 0, m_cell = 0;
};

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The boxes as one character each: '#' a character's box, '.' an ellipsis box, '-' none. Checks on
// the way that every box sits on its line and follows the one before it.
std::string BoxPattern(const TextPosition& position, int32_t cell, int32_t lineHeight) {
  std::string pattern;
  size_t line = 0;
  int32_t x = 0;
  for (size_t i = 0; i < position.boxes.size(); ++i) {
    while (line + 1 < position.lineStarts.size() && static_cast<int32_t>(i) >= position.lineStarts[line + 1])
      ++line, x = 0;
    const gdi::Rect& box = position.boxes[i];
    if (box.left == -1 && box.top == -1 && box.right == -1 && box.bottom == -1) {
      pattern += '-';
      continue;
    }
    const size_t drawn = position.lineLengths[line] - (position.lineEllipses[line] ? 3 : 0);
    pattern += i < position.lineStarts[line] + drawn ? '#' : '.';
    EXPECT_EQ(box.left, x) << "box " << i;
    EXPECT_EQ(box.right, x + cell) << "box " << i;
    EXPECT_EQ(box.top, static_cast<int32_t>(line) * lineHeight) << "box " << i;
    EXPECT_EQ(box.bottom, box.top + lineHeight) << "box " << i;
    x = box.right;
  }
  return pattern;
}

struct Case {
  std::u16string text;
  int32_t widthInCells, heightInLines;
  uint32_t format;
  std::vector<int32_t> starts, lengths;
  std::string boxes;
  int32_t extentInCells;
};

class TextLayoutTest : public ::testing::Test {
 protected:
  MonoContext m_mono;
};

TEST_F(TextLayoutTest, LinesBoxesAndExtentOfEachRule) {
  const Case cases[] = {
      // Plain wrapping at a space: the blank at the end of a line is not drawn.
      {u"ab  cd", 3, 5, kWrap, {0, 4}, {2, 2}, "##--##", 2},
      // After a hyphen followed by a letter, not between two hyphens nor between ")" and "!".
      {u"x a-bc", 4, 5, kWrap, {0, 4}, {4, 2}, "######", 4},
      {u"x a--b", 4, 5, kWrap, {0, 2}, {1, 4}, "#-####", 4},
      {u"x a)!b", 4, 5, kWrap, {0, 2}, {1, 4}, "#-####", 4},
      // Carriage return and line feed in either order are one break; two returns are two.
      {u"ab\r\ncd", 10, 5, kWrap, {0, 4}, {2, 2}, "##--##", 2},
      {u"ab\n\rcd", 10, 5, kWrap, {0, 4}, {2, 2}, "##--##", 2},
      {u"ab\r\rcd", 10, 5, kWrap, {0, 3, 4}, {2, 0, 2}, "##--##", 2},
      // A single line does not wrap; it is clipped.
      {u"abc defgh", 5, 5, kSingle, {0}, {5}, "#####", 5},
      // A single line too long for its box keeps what fits with "...".
      {u"abcdefghij", 6, 1, kSingle | kEnd, {0}, {6}, "###...", 6},
      {u"abcdefghij", 6, 1, kSingle | kWord, {0}, {6}, "###...", 6},  // word ellipsis needs wrapping
      // The last line of a box ends in "..." when text remains; as wide a box takes it whole.
      {u"aa bb cc", 4, 2, kWrap | kEdit | kEnd, {0, 3}, {2, 4}, "##-#...", 4},
      {u"aa bb cc", 8, 2, kWrap | kEnd, {0}, {8}, "########", 8},
      // A word too long for its line is cut with "..."; the next word starts the next line.
      {u"abcdefghij klm", 6, 3, kWrap | kWord, {0, 11}, {6, 3}, "###...-----###", 6},
      {u"abcdefghij klm", 6, 3, kWrap | kEdit | kWord, {0, 11}, {6, 3}, "###...-----###", 6},
      {u"abcdefghij\r\nklm", 6, 3, kWrap | kWord, {0, 12}, {6, 3}, "###...------###", 6},
      // A line of fewer than three characters keeps the next line's boxes in place: its ellipsis
      // gets only the places of the characters it replaced.
      {u"a b", 0, 5, kWrap | kWord, {0, 2}, {3, 3}, ".....", 3},
      // On the last line the rest of the text goes with the cut word.
      {u"abcdefghij klm", 6, 1, kWrap | kEdit | kWord, {0}, {6}, "###...--------", 6},
      // Edit-control behaviour breaks inside a word and keeps the last line whole.
      {u"abcdef", 4, 5, kWrap | kEdit, {0, 4}, {4, 2}, "######", 4},
      {u"aa bb cc", 2, 2, kWrap | kEdit, {0, 3}, {2, 2}, "##-##-", 2},
      {u"aa bb cc", 2, 2, kWrap, {0, 3, 6}, {2, 2, 2}, "##-##-##", 2},  // the last line may show in part
      {u"abcdef gh", 4, 1, kWrap | kEdit | kEnd, {0}, {4}, "#...", 4},
      // Without a break position and without edit-control behaviour the line is full where the
      // text no longer fits, and the next one goes on from there.
      {u"abcdef", 4, 5, kWrap, {0, 4}, {4, 2}, "######", 4},
      {u"abcdef", 4, 5, 0, {0, 4}, {4, 2}, "######", 4},
      // Nothing to lay out.
      {u"", 4, 5, kWrap, {}, {}, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text) + " format " + std::to_string(c.format));
    TextPosition position;
    gdi::Size extent;
    ASSERT_TRUE(TextLayout::Layout(false, m_mono.Dc(), c.text, c.widthInCells * m_mono.Cell(),
                                   c.heightInLines * m_mono.LineHeight(), &extent, &position, c.format));
    EXPECT_EQ(position.lineStarts, c.starts);
    EXPECT_EQ(position.lineLengths, c.lengths);
    EXPECT_EQ(BoxPattern(position, m_mono.Cell(), m_mono.LineHeight()), c.boxes);
    EXPECT_EQ(extent.cx, c.extentInCells < 0 ? -1 : c.extentInCells * m_mono.Cell());
    EXPECT_EQ(extent.cy, static_cast<int32_t>(c.starts.size()) * m_mono.LineHeight());
    const bool anyEllipsis = c.boxes.find('.') != std::string::npos;
    EXPECT_EQ(position.ellipsis, anyEllipsis);
    if (anyEllipsis) {
      EXPECT_EQ(position.ellipsisWidth, 3 * m_mono.Cell());
    }
  }
}

TEST_F(TextLayoutTest, AdvancesAndEllipsisSize) {
  TextPosition position;
  gdi::Size extent;
  // "a..." in a box two characters wide: the ellipsis boxes and advances reach past the text.
  const int32_t cell = m_mono.Cell();
  ASSERT_TRUE(TextLayout::Layout(false, m_mono.Dc(), u"abc", 2 * cell, 100, &extent, &position, kSingle | kEnd));
  EXPECT_EQ(std::vector<int32_t>(position.spDx.get(), position.spDx.get() + 7),
            (std::vector<int32_t>{cell, cell, cell, cell, 0, 0, 0}));
  EXPECT_EQ(BoxPattern(position, cell, m_mono.LineHeight()), "#...");
  EXPECT_EQ(position.ellipsisHeight, m_mono.LineHeight());
  EXPECT_EQ(position.lineEllipses, std::vector<bool>{true});

  // A second layout starts from a clean record.
  ASSERT_TRUE(TextLayout::Layout(false, m_mono.Dc(), u"ab", 6 * cell, 100, &extent, &position, kSingle | kEnd));
  EXPECT_FALSE(position.ellipsis);
  EXPECT_EQ(position.boxes.size(), 2u);
  EXPECT_EQ(position.ellipsisWidth, 0);
}

TEST_F(TextLayoutTest, AFirstCharacterWiderThanTheBoxIsDropped) {
  TextPosition position;
  gdi::Size extent;
  ASSERT_TRUE(TextLayout::Layout(false, m_mono.Dc(), u"ab", m_mono.Cell() - 1, 100, &extent, &position,
                                 kWrap | kEdit));
  EXPECT_EQ(position.lineStarts, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(position.lineLengths, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(BoxPattern(position, m_mono.Cell(), m_mono.LineHeight()), "--");
  EXPECT_EQ(extent.cx, -1);
  EXPECT_EQ(extent.cy, 2 * m_mono.LineHeight());
}

TEST_F(TextLayoutTest, AtMost80LinesAnd2048Characters) {
  std::u16string lines;
  for (int i = 0; i < 100; ++i) lines += u"a\n";
  TextPosition position;
  gdi::Size extent;
  ASSERT_TRUE(TextLayout::Layout(false, m_mono.Dc(), lines, 10 * m_mono.Cell(), 1000 * m_mono.LineHeight(),
                                 &extent, &position, kWrap | kEdit));
  EXPECT_EQ(position.lineStarts.size(), 80u);
  EXPECT_EQ(position.lineStarts.back(), 158);
  EXPECT_EQ(position.boxes.size(), 160u);
  EXPECT_EQ(extent.cy, 80 * m_mono.LineHeight());

  // 3000 characters in lines of 100: the first 2048 make 20 full lines and one of 48.
  ASSERT_TRUE(TextLayout::Layout(false, m_mono.Dc(), std::u16string(3000, u'a'), 100 * m_mono.Cell(),
                                 1000 * m_mono.LineHeight(), &extent, &position, kWrap | kEdit));
  EXPECT_EQ(position.lineStarts.size(), 21u);
  EXPECT_EQ(position.lineStarts.back(), 2000);
  EXPECT_EQ(position.lineLengths.back(), 48);
  EXPECT_EQ(position.boxes.size(), 2048u);
}

TEST_F(TextLayoutTest, AContextThatCannotMeasureFails) {
  gdi::Dc gone = gdi::CreateCompatibleDc(nullptr);
  gdi::DeleteDc(gone);
  TextPosition position;
  gdi::Size extent;
  EXPECT_FALSE(TextLayout::Layout(false, gone, u"text", 100, 100, &extent, &position, kWrap));
}

// The kinsoku sets and the system locale are read once per process, so each setting runs in a
// child: it lays texts out with the language flag in a box as wide as a prefix of each, and exits
// with 0 when every text breaks where it should (a mismatch is written to the error output).
struct KinsokuText {
  std::u16string text;
  size_t boxPrefix;  // the box is as wide as this many first characters
  std::vector<int32_t> starts;
};
struct KinsokuCase {
  const char* name;
  uint32_t systemLcid;
  const char16_t *dontBegin, *dontEnd, *narrow;  // registry values; null: none
  std::vector<KinsokuText> texts;
};

int BreaksAsWanted(const KinsokuCase& c) {
  MonoContext mono;
  const char16_t* gdiKey = u"SYSTEM\\GDI";
  mono.Registry().SetDword(reg::kLocalMachine, u"nls", u"SystemLCID", c.systemLcid);
  if (c.dontBegin) mono.Registry().SetString(reg::kLocalMachine, gdiKey, u"DONTBEGIN", c.dontBegin);
  if (c.dontEnd) mono.Registry().SetString(reg::kLocalMachine, gdiKey, u"DONTEND", c.dontEnd);
  if (c.narrow) mono.Registry().SetString(reg::kLocalMachine, gdiKey, u"EDBCS", c.narrow);
  int failures = 0;
  for (const KinsokuText& t : c.texts) {
    TextPosition position;
    gdi::Size extent;
    if (!TextLayout::Layout(true, mono.Dc(), t.text, mono.Width(t.text.substr(0, t.boxPrefix)), 1000, &extent,
                            &position, kWrap | kEdit) ||
        position.lineStarts != t.starts) {
      std::fprintf(stderr, "text %d: %zu lines, second at %d\n", static_cast<int>(&t - c.texts.data()),
                   position.lineStarts.size(), position.lineStarts.size() > 1 ? position.lineStarts[1] : -1);
      ++failures;
    }
  }
  return failures;
}

void PrintTo(const KinsokuCase& c, std::ostream* out) { *out << c.name; }

class Kinsoku : public ::testing::TestWithParam<KinsokuCase> {};

TEST_P(Kinsoku, BreaksBetweenWideCharacters) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(BreaksAsWanted(GetParam())), ::testing::ExitedWithCode(0), "");
}

// あいう、え / あい「う / あｱｲｳ / あいうえお
const std::u16string kComma = u"\u3042\u3044\u3046\u3001\u3048";
const std::u16string kBracket = u"\u3042\u3044\u300C\u3046";
const std::u16string kHalfWidth = u"\u3042\uFF71\uFF72\uFF73";
const std::u16string kVowels = u"\u3042\u3044\u3046\u3048\u304A";

INSTANTIATE_TEST_SUITE_P(
    Cases, Kinsoku,
    ::testing::Values(
        // Built in: "、" never begins a line, "「" never ends one, half-width katakana stay together.
        KinsokuCase{"JapaneseBuiltIn", 1041, nullptr, nullptr, nullptr,
                    {{kComma, 3, {0, 2}}, {kBracket, 3, {0, 2}}, {kHalfWidth, 3, {0, 1}}, {kVowels, 3, {0, 3}}}},
        // From the registry: only "え" may not begin a line, nothing may not end one, and あ to い
        // are narrow (the odd last unit is no range).
        KinsokuCase{"JapaneseFromTheRegistry", 1041, u"\u3048", u"", u"\u3042\u3044\u3046",
                    {{kComma, 3, {0, 3}}, {kBracket, 3, {0, 3}}, {kHalfWidth, 3, {0, 3}}, {kVowels, 3, {0, 2}}}},
        // A western system has no sets: a line may break before any wide character.
        KinsokuCase{"WesternSystem", 1033, u"\u3048", nullptr, nullptr,
                    {{kComma, 3, {0, 3}}, {kBracket, 3, {0, 3}}, {kHalfWidth, 3, {0, 3}}, {kVowels, 3, {0, 3}}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
