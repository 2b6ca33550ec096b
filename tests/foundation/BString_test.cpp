// Tests of BString: record growth, copy on write, the editing operations at their edges, ordinal
// and caseless comparison, formatting, conversions and the failure lines on the debug output.
#include "tessel7/foundation/BString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <stdexcept>
#include <string>

#include "support/CapturedDebugOutput.h"

using Bstrlib::BString;
using Bstrlib::tagbstring;

namespace {

// Returns an owning copy, since several callers pass a temporary BString whose text would be gone
// before the comparison.
std::u16string Text(const BString& s) { return std::u16string(s.View()); }

// Borrows the buffer of the given string, which must outlive the record and stay unchanged. The
// first number counts the terminator and the second does not: "abc" gives 4 and 3.
tagbstring Record(const std::u16string& s) {
  return tagbstring{static_cast<int>(s.size()) + 1, static_cast<int>(s.size()), const_cast<char16_t*>(s.c_str()), 0};
}

}  // namespace

TEST(BStringRecord, NullStringReadsAsEmpty) {
  BString s;
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.record(), nullptr);  // length() makes no record
  EXPECT_TRUE(s.View().empty());
  EXPECT_EQ(s.record(), nullptr);  // nor does View()
  EXPECT_EQ(std::u16string(s.CStr()), u"");
  ASSERT_NE(s.record(), nullptr);  // CStr() does
  // The terminator alone would need one unit, so 8 is a minimum of this path; a string built from
  // "abc" gets only 4.
  EXPECT_EQ(s.record()->capacity, 8);
  EXPECT_FALSE(BString() != u"");
}

// Capacity includes the terminator, so "abc" fills 4 units exactly and the fourth letter, needing
// 5, moves the string to 8.
TEST(BStringRecord, CapacityGrowsToPowersOfTwo) {
  BString s(u"abc");
  EXPECT_EQ(s.record()->capacity, 4);
  s += u'd';
  EXPECT_EQ(s.record()->capacity, 8);
  // Appends e to h one unit at a time. The last makes 8 letters and a terminator, 9 units, which
  // no longer fit in 8.
  for (char16_t c = u'e'; c <= u'h'; ++c) s += c;
  EXPECT_EQ(Text(s), u"abcdefgh");
  EXPECT_EQ(s.record()->capacity, 16);
  // 8 + 18 letters and the terminator make 27 units, so a single append goes straight from 16 to
  // 32.
  s += u"ijklmnopqrstuvwxyz";
  EXPECT_EQ(Text(s), u"abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(s.record()->capacity, 32);
  EXPECT_EQ(s.CStr()[26], 0);
}

TEST(BStringRecord, CopyOnWriteKeepsCopiesIndependent) {
  BString first(u"shared");
  {
    BString second(first);
    EXPECT_EQ(first.record(), second.record());
    EXPECT_EQ(first.record()->refCount, 2);
    // The record has two owners here, so the append must give this string its own record before it
    // writes.
    second += u"!";
    EXPECT_NE(first.record(), second.record());
    EXPECT_EQ(Text(second), u"shared!");
    BString third;
    third = first;
    // An edit in place must detach just as an append does, even though the length stays the same.
    third.toupper();
    EXPECT_EQ(Text(third), u"SHARED");
  }
  EXPECT_EQ(Text(first), u"shared");
  // A count above 1 would mean that a copy kept its share after it was written to or destroyed,
  // and later writes would then copy for nothing.
  EXPECT_EQ(first.record()->refCount, 1);
}

TEST(BStringRecord, AppendingItselfAndItsOwnTextIsSafe) {
  BString s(u"abcdefg");  // capacity 8: the append must move the data it reads from
  s += s;
  EXPECT_EQ(Text(s), u"abcdefgabcdefg");
  BString t(u"xyz");
  // The source points into the string's own buffer. The result needs 6 units against a capacity of
  // 4, so the source must still be readable when the buffer grows.
  t += t.CStr() + 1;
  EXPECT_EQ(Text(t), u"xyzyz");
  // Source and destination overlap in one buffer: the last three units move to the front.
  t = t.CStr() + 2;
  EXPECT_EQ(Text(t), u"zyz");
  // Opening the gap shifts the tail of the very text being inserted, so the source has to be taken
  // as it was before: z + zyz + yz.
  t.insert(1, t);
  EXPECT_EQ(Text(t), u"zzyzyz");
}

TEST(BStringEditing, RemoveSubstringAndPadding) {
  struct Case {
    const char* what;
    std::u16string result;
    std::u16string expected;
  };
  // Runs one operation on a fresh string and returns the text, so no row depends on another.
  auto edit = [](const char16_t* text, auto&& op) {
    BString s(text);
    op(s);
    return Text(s);
  };
  // A range that starts below zero is clipped, not shifted: remove(-2, 5) covers -2 to 2, so only
  // units 0 to 2 go. Positions past the end pad the gap first, insertchrs with slashes and insert
  // and replace with spaces: insert(5, x) on "abc" fills 3 and 4, then puts x at 5. Trimming with
  // an empty set leaves nothing.
  const Case cases[] = {
      {"remove(-2, 5)", edit(u"abcdefg", [](BString& s) { s.remove(-2, 5); }), u"defg"},
      {"remove(5, 10)", edit(u"abcdefg", [](BString& s) { s.remove(5, 10); }), u"abcde"},
      {"remove past end", edit(u"abc", [](BString& s) { s.remove(3, 1); }), u"abc"},
      {"remove middle", edit(u"abcdefg", [](BString& s) { s.remove(1, 2); }), u"adefg"},
      {"substring(-2, 5)", Text(BString(u"abcdefg").substring(-2, 5)), u"abc"},
      {"substring(5, 10)", Text(BString(u"abcdefg").substring(5, 10)), u"fg"},
      {"substring past end", Text(BString(u"abc").substring(7, 2)), u""},
      {"substringFrom(4)", Text(BString(u"abcdefg").substringFrom(4)), u"efg"},
      {"insertchrs(5)", edit(u"abc", [](BString& s) { s.insertchrs(5); }), u"abc///"},
      {"insertchrs(1)", edit(u"abc", [](BString& s) { s.insertchrs(1); }), u"a/bc"},
      {"insert(5, x)", edit(u"abc", [](BString& s) { s.insert(5, BString(u"x")); }), u"abc  x"},
      {"insert(0, xy)", edit(u"abc", [](BString& s) { s.insert(0, BString(u"xy")); }), u"xyabc"},
      {"replace(1, 1, XY)", edit(u"abcd", [](BString& s) { s.replace(1, 1, BString(u"XY")); }), u"aXYcd"},
      {"replace(2, 9, XY)", edit(u"abcd", [](BString& s) { s.replace(2, 9, BString(u"XY")); }), u"abXY"},
      {"replace(6, 0, XY)", edit(u"abcd", [](BString& s) { s.replace(6, 0, BString(u"XY")); }), u"abcd  XY"},
      {"trimRight spaces", edit(u"   ", [](BString& s) { s.trimRightChars(BString(u" ")); }), u""},
      {"trimRight set", edit(u"a b. .", [](BString& s) { s.trimRightChars(BString(u". ")); }), u"a b"},
      {"trimRight empty set", edit(u"abc", [](BString& s) { s.trimRightChars(BString(u"")); }), u""},
      {"trimLeft set", edit(u"\t x", [](BString& s) { s.trimLeftChars(BString(u" \t")); }), u"x"},
      {"trimLeft empty set", edit(u"abc", [](BString& s) { s.trimLeftChars(BString(u"")); }), u""},
      {"tolower non-ASCII", edit(u"\u00c4BC", [](BString& s) { s.tolower(); }), u"\u00e4bc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

// Negative positions or lengths and null text are refused without touching the string.
TEST(BStringEditing, FailuresAreReportedAndLeaveTheString) {
  t7test::CapturedDebugOutput output;
  BString s(u"abc");
  s.remove(0, -1);
  s.insertchrs(-1);
  s.insert(-1, BString(u"x"));
  s.replace(-1, 1, BString(u"x"));
  s += static_cast<const char16_t*>(nullptr);
  BString sum = s + static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(Text(s), u"abc");
  EXPECT_EQ(Text(sum), u"abc");
  // The exact match pins one line per refused call, in call order. The + operator reports under
  // its own name, not as a concatenate failure.
  EXPECT_EQ(output.Text(),
            "BString::Failure in remove\n"
            "BString::Failure in insertchrs\n"
            "BString::Failure in insert\n"
            "BString::Failure in replace\n"
            "BString::Failure in concatenate\n"
            "BString::Failure in + (char *) operator, NULL\n");
}

TEST(BStringEditing, SplitOnAmpersandKeepsEmptyPieces) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"a=1&b=2", {u"a=1", u"b=2"}},
      {u"", {u""}},
      {u"a&", {u"a", u""}},
      {u"&&", {u"", u"", u""}},
  };
  for (const auto& c : cases) {
    std::vector<BString> pieces{BString(u"before")};
    // Pieces are added behind what the vector already holds, and the result is the vector's size
    // afterwards: two pieces behind "before" give 3.
    EXPECT_EQ(Bstrlib::SplitOnAmpersand(BString(c.text.c_str()), pieces), static_cast<int>(c.pieces.size()) + 1);
    std::vector<std::u16string> texts;
    for (size_t i = 1; i < pieces.size(); ++i) texts.push_back(Text(pieces[i]));
    EXPECT_EQ(texts, c.pieces);
  }
}

TEST(BStringCompare, OrdinalAndCaseless) {
  const BString ab(u"ab");
  // The explicit length keeps the null and the c, which a terminated literal would lose.
  const BString abNulC(u"ab\0c", 4);
  EXPECT_TRUE(ab < abNulC);
  EXPECT_FALSE(abNulC < ab);
  // Ordering does not look past a null that both strings share, so with equal lengths neither is
  // less. A sorted container using this operator would take the two for the same key.
  EXPECT_FALSE(BString(u"a\0x", 3) < BString(u"a\0y", 3));
  EXPECT_FALSE(BString(u"a\0y", 3) < BString(u"a\0x", 3));
  EXPECT_TRUE(BString(u"B") < BString(u"a"));       // ordinal, no locale
  EXPECT_TRUE(BString(u"z") < BString(u"\u00e9"));  // units compare unsigned
  EXPECT_TRUE(ab == BString(u"ab"));
  EXPECT_FALSE(ab == abNulC);
  EXPECT_TRUE(BString() == BString(u""));
  EXPECT_FALSE(ab != u"ab");
  EXPECT_TRUE(ab != u"a");
  EXPECT_TRUE(ab != u"abc");
  // The pointer's text ends at its null, yet the stored length of 4 still makes the two unequal.
  EXPECT_TRUE(abNulC != u"ab");
  EXPECT_EQ(BString(u"Stra\u00dfe \u00c4").caselessEqual(BString(u"sTRA\u00dfE \u00e4")), 1);
  EXPECT_EQ(ab.caselessEqual(BString(u"abc")), 0);
}

TEST(BStringCompare, NullArgumentIsUnequalAndReported) {
  t7test::CapturedDebugOutput output;
  EXPECT_TRUE(BString(u"x") != nullptr);
  // One comparison with null writes both lines, in this order.
  EXPECT_EQ(output.Text(), "BString::Failure in compare (== NULL)\nBString::Failure in compare (==)\n");
}

TEST(BStringSearch, PositionsAtTheEdges) {
  // The length is 7, with backslashes at 1 and 5 and a forward slash at 3.
  const BString s(u"a\\b/c\\d");
  EXPECT_EQ(s.findString(u"b/", 0), 2);
  EXPECT_EQ(s.findString(u"", 3), 3);
  EXPECT_EQ(s.findString(u"d", 7), -1);  // start equal to the length
  EXPECT_EQ(s.findString(u"a", 8), -1);
  EXPECT_EQ(s.findString(nullptr, 0), -1);
  EXPECT_EQ(s.findChar(u'\\', 2), 5);
  EXPECT_EQ(s.findChar(u'a', -1), -1);
  EXPECT_EQ(s.findLastBackslash(7), 5);  // the length counts as length - 1
  // The search runs backwards from 4 and passes the forward slash at 3, which does not count here.
  EXPECT_EQ(s.findLastBackslash(4), 1);
  EXPECT_EQ(s.findLastBackslash(8), -1);
  EXPECT_EQ(s.findFirstSeparator(), 1);
  EXPECT_EQ(BString(u"none").findFirstSeparator(), -1);

  // The records below point into these strings, so they need names that live to the end of the
  // test.
  const std::u16string text = u"Hello World", world = u"WORLD", hel = u"hEL", empty, set = u"lo";
  const tagbstring r = Record(text), w = Record(world), h = Record(hel), e = Record(empty), chars = Record(set);
  EXPECT_EQ(Bstrlib::tagbstring_find(&r, 0, &w), -1);
  EXPECT_EQ(Bstrlib::tagbstring_findCaseless(&r, 0, &w), 6);
  EXPECT_EQ(Bstrlib::tagbstring_findCaseless(&r, 7, &w), -1);
  // An empty needle is found at the start position itself, up to and including the length, 11.
  EXPECT_EQ(Bstrlib::tagbstring_find(&r, 11, &e), 11);
  EXPECT_EQ(Bstrlib::tagbstring_find(&r, 12, &e), -1);
  // Zero means the prefix matches and -1 that it does not, so the result must not be read as a
  // boolean.
  EXPECT_EQ(Bstrlib::tagbstring_hasCaselessPrefix(&r, &h), 0);
  EXPECT_EQ(Bstrlib::tagbstring_hasCaselessPrefix(&h, &r), -1);
  // The search goes backwards from the start position and finds the l at 9; from 8 it finds the o
  // at 7.
  EXPECT_EQ(Bstrlib::tagbstring_rfindChars(&r, 11, &chars), 9);
  EXPECT_EQ(Bstrlib::tagbstring_rfindChars(&r, 8, &chars), 7);
  EXPECT_EQ(Bstrlib::tagbstring_rfindChars(&r, 1, &chars), -1);
}

TEST(BStringRead, CharactersAndNumbers) {
  t7test::CapturedDebugOutput output;
  const BString s(u"12abc");
  EXPECT_EQ(s.charAt(1), u'2');
  EXPECT_EQ(s.charAt(5), 0);
  EXPECT_EQ(static_cast<char16_t>(s.character(0)), u'1');
  EXPECT_EQ(static_cast<char16_t>(s.character(9)), 0);
  // Only character() reports an index out of range; charAt(5) above gave 0 silently, or there
  // would be a second line.
  EXPECT_EQ(output.Text(), "BString::character index out of bounds\n");

  // Parsing stops at the first unit that is no digit. Text without digits gives no value, which
  // keeps it apart from a parsed zero.
  EXPECT_EQ(s.parseLong(), 12);
  EXPECT_EQ(BString(u"abc").parseLong(), std::nullopt);
  EXPECT_EQ(BString(u"  -42 ").parseLong(), -42);
  EXPECT_EQ(BString(u"-").parseLong(), std::nullopt);
  EXPECT_EQ(BString(u"4294967295").parseUnsigned(), 4294967295u);
  // A minus sign is accepted and the value wraps modulo 2 to the 32nd.
  EXPECT_EQ(BString(u"-1").parseUnsigned(), 4294967295u);
  EXPECT_EQ(BString().parseUnsigned(), std::nullopt);
}

namespace {

// Starts from "old" so that a formatv that appended, or left the text alone, would fail the
// comparisons.
BString Formatted(const char16_t* format, ...) {
  BString s(u"old");
  va_list args;
  va_start(args, format);
  s.formatv(format, args);
  va_end(args);
  return s;
}

}  // namespace

TEST(BStringFormat, GrowsUntilTheTextFits) {
  const std::u16string forty(40, u'x');
  EXPECT_EQ(Text(Formatted(u"%s", forty.c_str())), forty);  // a 2-unit format: 16, 32, 64 units
  const std::u16string twenty(20, u'y');
  // 31 units of text and the terminator come to exactly 32, the edge of a power of two.
  EXPECT_EQ(Text(Formatted(u"[%s]%08x!", twenty.c_str(), 0xBEEFu)), u"[" + twenty + u"]0000beef!");
  const std::u16string big(5000, u'z');
  EXPECT_EQ(Text(Formatted(u"%s%d", big.c_str(), 7)), big + u"7");
  // %hs takes narrow text and %s takes 16-bit text; swapping them would read the argument at the
  // wrong width.
  EXPECT_EQ(Text(Formatted(u"%hs and %s", "narrow", u"wide")), u"narrow and wide");
  EXPECT_EQ(Text(Formatted(u"%s", static_cast<const char16_t*>(nullptr))), u"(null)");
}

TEST(BStringFormat, NullFormatGivesMarker) {
  t7test::CapturedDebugOutput output;
  BString s(u"x");
  s.format(nullptr);
  EXPECT_EQ(Text(s), u"<NULL>");
  EXPECT_EQ(output.Text(), "BString::BString::formatv (NULL, ...) is erroneous.\n");
}

TEST(BStringConversion, ByteStrings) {
  EXPECT_THROW(BString::__UTF8ToBString(nullptr), std::exception);
  EXPECT_THROW(BString::__ASCIIToBString(nullptr, 3), std::exception);
  try {
    BString::__UTF8ToBString(nullptr, 1);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "BString::__UTF8ToBString -- null pointer passed.");
  }
  EXPECT_EQ(BString::__UTF8ToBString("").record(), nullptr);
  EXPECT_EQ(Text(BString::__UTF8ToBString("caf\xC3\xA9 \xE2\x82\xAC")), u"caf\u00e9 \u20ac");
  // The length counts bytes of input, not characters.
  EXPECT_EQ(Text(BString::__UTF8ToBString("abcdef", 3)), u"abc");
  // Bytes above 7F are accepted despite the name: 80 becomes the euro sign, as in Windows-1252,
  // where Latin-1 would give a control character.
  EXPECT_EQ(Text(BString::__ASCIIToBString("caf\xE9 \x80")), u"caf\u00e9 \u20ac");
}

TEST(BStringAssign, ReplacesTheWholeText) {
  t7test::CapturedDebugOutput output;
  BString s(u"start");
  BString copy(s);
  s = u'q';
  EXPECT_EQ(Text(s), u"q");
  s = static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(Text(s), u"");
  s = Record(u"from a record");
  EXPECT_EQ(Text(s), u"from a record");
  // A negative length marks the record as malformed. The assignment reports it and leaves the
  // string empty rather than keeping the previous text.
  s = tagbstring{8, -1, nullptr, 0};
  EXPECT_EQ(Text(s), u"");
  EXPECT_EQ(Text(copy), u"start");
  // The single line also shows that assigning a null pointer above was silent, whereas
  // constructing from one, just below, is reported.
  EXPECT_EQ(output.Text(), "BString::Failure in =(tagbstring) operator, badly formed tagbstring\n");
  BString fromNull(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(fromNull.record(), nullptr);
  EXPECT_TRUE(output.Contains("BString::Failure in (char *) constructor\n"));
  EXPECT_EQ(Text(u"pre" + BString(u"fix")), u"prefix");
}
