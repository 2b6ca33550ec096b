// Tests of the UTF-16 text service: conversions at their edges, case mapping, the wide formatter.
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextConversion, Utf8RoundTripsEveryPlane) {
  // Covers the UTF-8 lengths of one to four bytes; the last but one character is a surrogate pair
  // in UTF-16.
  const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  // The round trip alone would also pass if both directions were wrong in the same way, so the
  // bytes are checked too.
  EXPECT_EQ(Utf16ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
}

TEST(TextConversion, InvalidInputBecomesReplacement) {
  // One broken sequence gives one U+FFFD however many bytes it has, and decoding goes on with the
  // next good character: E2 82 followed by b yields U+FFFD and b.
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"\xFF", u"\uFFFD"},                   // not a lead byte
      {"a\xC3", u"a\uFFFD"},                 // truncated sequence
      {"\xC0\xAF", u"\uFFFD"},               // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD"},           // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},       // above U+10FFFF
      {"\xE2\x82" "b", u"\uFFFD" "b"},       // broken in the middle
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
  // Lone surrogates in UTF-16 leave as U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
  // A low surrogate without its high one is replaced as well. It is built from a number because a
  // literal may not contain a surrogate escape.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(TextConversion, Windows1252) {
  EXPECT_EQ(AnsiToUtf16("\x80\x96\xE9"), u"\u20AC\u2013\u00E9");
  // A character the code page lacks becomes a question mark.
  EXPECT_EQ(Utf16ToAnsi(u"\u20AC\u2013\u00E9\u4E2D"), "\x80\x96\xE9?");
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16("\x81")), "\x81");  // unassigned bytes survive the round trip
}

TEST(TextCase, MapsScriptsWithoutTheLocale) {
  // Two mappings leave their own range: U+0130 becomes a plain i, and U+0178 becomes U+00FF.
  EXPECT_EQ(ToLower(u"ABC\u00C9\u0130\u0178\u0391\u0410\u0401\uFF21"), u"abc\u00E9i\u00FF\u03B1\u0430\u0451\uFF41");
  // The final sigma U+03C2 shares its capital with the ordinary sigma, so lowering the result
  // again would not restore it.
  EXPECT_EQ(ToUpper(u"abc\u00E9\u00FF\u03C2\u0430\u0451\uFF41"), u"ABC\u00C9\u0178\u03A3\u0410\u0401\uFF21");
  EXPECT_EQ(ToLower(u"\u00D7\u4E2D1"), u"\u00D7\u4E2D1");  // no case: unchanged
  EXPECT_TRUE(EqualsNoCase(u"\\Windows\\Tahoma.TTF", u"\\windows\\tahoma.ttf"));
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  // When one text is a prefix of the other, ignoring case, the longer one sorts later.
  EXPECT_GT(CompareNoCase(u"abcd", u"ABC"), 0);
}

namespace {
// Gives the tests a variadic front to FormatStringV, which takes a va_list. The arguments are not
// checked against the format, so their types must match it exactly.
std::u16string F(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string s = FormatStringV(format, args);
  va_end(args);
  return s;
}
}  // namespace

TEST(TextFormat, WindowsWideRules) {
  // In this wide formatter a plain %s takes 16-bit text, and %S, like %hs, takes 8-bit text.
  EXPECT_EQ(F(u"%s|%ls|%hs|%S", u"wide", u"also", "narrow", "cap"), u"wide|also|narrow|cap");
  EXPECT_EQ(F(u"%hs", "\xC3\xA9"), u"\u00E9");  // 8-bit text is UTF-8
  EXPECT_EQ(F(u"[%s][%hs]", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
            u"[(null)][(null)]");
  EXPECT_EQ(F(u"%d %i %u %x %X %08x %ld %lu", -5, 7, 4000000000u, 255, 255, 0xBEEF, -2L, 3UL),
            u"-5 7 4000000000 ff FF 0000beef -2 3");
  // 2.25 is exact in binary and lies halfway, so it rounds to the even digit, 2.2. The width of 5
  // then adds two spaces to the one in the format.
  EXPECT_EQ(F(u"%f %.2f %5.1f", 1.5, 3.14159, 2.25), u"1.500000 3.14   2.2");
  EXPECT_EQ(F(u"%c%c%hc %%", u'x', char16_t(0x4E2D), 'y'), u"x\u4E2Dy %");
  // A precision cuts the text to two characters, and the star takes its width, 4, from the
  // arguments ahead of the value 7.
  EXPECT_EQ(F(u"[%5s][%-5s][%.2s][%*d]", u"ab", u"ab", u"abcd", 4, 7), u"[   ab][ab   ][ab][   7]");
  EXPECT_EQ(F(u"%I64d %lld", -9000000000LL, 9000000000LL), u"-9000000000 9000000000");
}

TEST(TextFormat, CountedAndTruncating) {
  // Room for seven characters and the terminator.
  char16_t buffer[8];
  EXPECT_EQ(Format(buffer, 8, u"%s", u"1234567"), 7);
  EXPECT_EQ(std::u16string(buffer), u"1234567");
  EXPECT_EQ(Format(buffer, 8, u"%s", u"12345678"), -1);  // needs the terminator too
  // Text that does not fit is cut and still terminated; the -1 is the sole sign that something was
  // lost.
  EXPECT_EQ(std::u16string(buffer), u"1234567");
  EXPECT_EQ(Format(buffer, 1, u"x"), -1);
  EXPECT_EQ(buffer[0], 0);
  // With no buffer at all, empty text still counts as fitting and anything longer as truncated.
  EXPECT_EQ(Format(nullptr, 0, u""), 0);
  EXPECT_EQ(Format(nullptr, 0, u"x"), -1);
}

TEST(TextFormat, GrowsPastAnyBuffer) {
  const std::u16string big(10000, u'q');
  EXPECT_EQ(FormatString(u"<%s>", big.c_str()).size(), 10002u);
}
