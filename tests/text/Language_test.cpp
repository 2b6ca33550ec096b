// Tests of language files: what a table takes from an XLIFF document (in any script, since the
// parser reads UTF-8), which files are refused, the one trace line that says why and the run's
// summary that names them, and tables made for scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CapturedTrace.h"
#include "support/LanguageFile.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/text/Language.h"

namespace {

using Bstrlib::BString;
using t7test::LanguageFile;
using t7test::Utf16File;
using tessel7::Language;

// The text of an id, or "<none>".
std::u16string Text(const Language& language, const char16_t* id) {
  BString text;
  if (!language.GetString(BString(id), text)) return u"<none>";
  return std::u16string(text.View());
}

// Each test gets an empty table and a device root of its own. Load writes through the host path
// and reads back through the device path of the same file.
struct LanguageFileTest : ::testing::Test {
  // Writes the bytes as "\strings\test.xml" and loads them into `language`.
  bool Load(const std::string& bytes) {
    root.Write("strings/test.xml", bytes);
    return language.Load(u"\\strings\\test.xml");
  }

  // Declared before the table, so the root is in place first and goes last.
  t7test::TempDeviceRoot root;
  Language language;
};

TEST_F(LanguageFileTest, TakesEveryTransUnitOnce) {
  ASSERT_TRUE(Load(LanguageFile({
      {u"title", u"Home"},
      {u"title", u"Second"},                          // the first text of an id stays
      {u"Title", u"Case"},                            // ids are compared exactly
      {u"ru", u"\u043C\u0435\u043D\u044E"},           // a unit whose low byte is '<'
      {u"zh", u"\u4E00\u7B3C"},                       // low bytes 0 and '<'
      {u"\u043A\u043B\u044E\u0447", u"key"},          // ids in any script
      {u"emoji", u"\U0001F600"},                      // a surrogate pair
      {u"escaped", u"a &lt;b&gt; &amp; &#x43C;"},     // entities and character references
      {u"", u"empty id"},
      {u"blank", u""},
  })));
  EXPECT_EQ(Text(language, u"title"), u"Home");
  EXPECT_EQ(Text(language, u"Title"), u"Case");
  // U+043C is stored as the bytes 3C 04, so a reader going byte by byte would see a tag open in
  // the middle of the text.
  EXPECT_EQ(Text(language, u"ru"), u"\u043C\u0435\u043D\u044E");
  // U+4E00 is stored as 00 4E, whose zero byte would end a text handled as a C string.
  EXPECT_EQ(Text(language, u"zh"), u"\u4E00\u7B3C");
  EXPECT_EQ(Text(language, u"\u043A\u043B\u044E\u0447"), u"key");
  EXPECT_EQ(Text(language, u"emoji"), u"\U0001F600");
  // Entities are resolved once the markup is split, so the "<b>" they produce stays text.
  EXPECT_EQ(Text(language, u"escaped"), u"a <b> & \u043C");
  EXPECT_EQ(Text(language, u""), u"empty id");
  EXPECT_EQ(Text(language, u"blank"), u"");
  EXPECT_EQ(Text(language, u"TITLE"), u"<none>");
}

// Each unit that must be ignored breaks the path in one way: under header, inside a group, in a
// second body or in a second file. Of the units in the right place, "a" shows that source is taken
// and not target, and "b" that the first source wins.
TEST_F(LanguageFileTest, ReadsOnlyThePathXliffFileBodyTransUnit) {
  ASSERT_TRUE(Load(Utf16File(
      u"<!-- comment --><xliff>"
      u"<file><header><trans-unit id=\"header\"><source>no</source></trans-unit></header>"
      u"<body>"
      u"<trans-unit id=\"a\" approved=\"yes\"><note>n</note><source>A</source><target>T</target></trans-unit>"
      u"<trans-unit><source>no id</source></trans-unit>"
      u"<trans-unit id=\"nosource\"><target>T</target></trans-unit>"
      u"<group><trans-unit id=\"grouped\"><source>no</source></trans-unit></group>"
      u"<trans-unit id=\"b\"><source>B</source><source>second</source></trans-unit>"
      u"</body>"
      u"<body><trans-unit id=\"body2\"><source>no</source></trans-unit></body>"
      u"</file>"
      u"<file><body><trans-unit id=\"file2\"><source>no</source></trans-unit></body></file>"
      u"</xliff>")));
  EXPECT_EQ(Text(language, u"a"), u"A");
  EXPECT_EQ(Text(language, u"b"), u"B");
  for (const char16_t* absent : {u"header", u"nosource", u"grouped", u"body2", u"file2"})
    EXPECT_EQ(Text(language, absent), u"<none>") << std::string(absent, absent + 1);
}

// An empty body is a valid file, unlike a missing one, which is refused.
TEST_F(LanguageFileTest, ABodyWithoutUnitsLoadsEmpty) {
  EXPECT_TRUE(Load(LanguageFile({})));
  EXPECT_EQ(Text(language, u""), u"<none>");
}

// The same document with its signature and units in big-endian order.
std::string BigEndian(const std::u16string& text) {
  // The signature is swapped along with the units, so '<' becomes 00 3C behind FE FF.
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  return bytes;
}

// The bytes are a std::string because some cases hold zero bytes.
struct RefusedFile {
  const char* name;
  std::string bytes;
  const char* trace;  // a part of the one trace line expected
};

TEST_F(LanguageFileTest, RefusesFilesItCanNotReadAndLeavesTheTableEmpty) {
  // A document that would load if its encoding were right, so the two cases built from it are
  // refused for their first bytes alone.
  const std::u16string good = t7test::Xliff({{u"kept", u"no"}});
  std::u16string nested;
  // The elements are never closed, so the depth limit has to stop the parser before it reaches the
  // end of the data.
  for (int i = 0; i < 1100; ++i) nested += u"<n>";
  const char noText[] = "Language::Load - \\strings\\test.xml: no text: the file is empty or holds only its "
                        "byte-order mark";
  const std::vector<RefusedFile> files = {
      {"no signature", Utf16File(good).substr(2),
       "Language::Load - \\strings\\test.xml: no byte-order mark: the file must be UTF-16 little-endian text "
       "beginning with the bytes FF FE"},
      {"random bytes", std::string("\x13\x37\xC0\xDE\x00\x7F<\xFE", 8), "\\strings\\test.xml: no byte-order mark"},
      {"big-endian", BigEndian(good),
       "Language::Load - \\strings\\test.xml: big-endian UTF-16 text (it begins with FE FF) is not read"},
      {"malformed", Utf16File(u"<xliff>\n<file><body></file></xliff>"),
       "Language::Load - rapidxml::parse_error caught what = unexpected end of data at line 2, column 28 in "
       "\\strings\\test.xml"},
      {"too deep", Utf16File(u"<xliff>" + nested),
       "rapidxml::parse_error caught what = elements nested too deeply in \\strings\\test.xml"},
      {"mismatched tag", Utf16File(u"<xliff><file><bodx></body></file></xliff>"),
       "Language::Load - \\strings\\test.xml: no \"body\" element in \"file\""},
      {"no body", Utf16File(u"<xliff><file></file></xliff>"), "\\strings\\test.xml: no \"body\" element in \"file\""},
      {"no file", Utf16File(u"<xliff><body/></xliff>"), "\\strings\\test.xml: no \"file\" element in \"xliff\""},
      {"no xliff", Utf16File(u"<file><body/></file>"), "\\strings\\test.xml: no \"xliff\" element at the top"},
      {"only a signature", Utf16File(u""), noText},
      {"one byte", std::string("\xFF"), noText},
      {"empty", std::string(), noText},
  };
  // The summary check passes only when rfind gives 0, that is when the summary starts with the
  // expected words; the reason in brackets is left open.
  for (const RefusedFile& file : files) {
    SCOPED_TRACE(file.name);
    // Filled anew for each file, so a refused load that kept the old table would show "before",
    // and one that took the new text would show "no".
    language.SetString(BString(u"kept"), BString(u"before"));
    // The expected summary counts one file, so the problems of the previous round must be gone.
    ProblemTally::Reset();
    t7test::CapturedTrace trace;
    EXPECT_FALSE(Load(file.bytes));
    EXPECT_EQ(Text(language, u"kept"), u"<none>");
    ASSERT_EQ(trace.Lines().size(), 1u) << trace.Text();
    EXPECT_TRUE(trace.Contains(file.trace)) << trace.Text();
    // The run's summary names it too, with why, without --verbose.
    EXPECT_EQ(ProblemTally::Summary().rfind("1 language file that could not be read (its strings show as their ids): "
                                            "\\strings\\test.xml (",
                                            0),
              0u)
        << ProblemTally::Summary();
  }
  // Drops the last file's problem from the process-wide tally.
  ProblemTally::Reset();
}

// The null path comes first: "before" has to survive it, so that its loss afterwards can be put
// down to the missing file. The trace spans both calls, so neither may write a line.
TEST_F(LanguageFileTest, AMissingFileGivesFalseWithoutATraceAndANullPathChangesNothing) {
  language.SetString(BString(u"kept"), BString(u"before"));
  t7test::CapturedTrace trace;
  EXPECT_FALSE(language.Load(nullptr));
  EXPECT_EQ(Text(language, u"kept"), u"before");
  ProblemTally::Reset();
  EXPECT_FALSE(language.Load(u"\\strings\\missing.xml"));
  EXPECT_EQ(Text(language, u"kept"), u"<none>");
  EXPECT_EQ(trace.Text(), "") << "a movie need not have strings";
  EXPECT_EQ(ProblemTally::Summary(), "");
}

// A missing file still gives a table, only an empty one; null comes back just for a null path.
TEST_F(LanguageFileTest, CreateReturnsATableEvenWhenTheFileCanNotBeRead) {
  root.Write("strings/test.xml", LanguageFile({{u"id", u"text"}}));
  // The path differs from the written one in case, so this also needs device paths to match
  // without regard to case.
  const auto loaded = Language::Create(u"\\STRINGS\\Test.xml");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Text(*loaded, u"id"), u"text");

  const auto missing = Language::Create(u"\\strings\\missing.xml");
  ASSERT_TRUE(missing);
  EXPECT_EQ(Text(*missing, u"id"), u"<none>");

  // Captured from here on, so the line found comes from the null path, which Create traces
  // although Load does not.
  t7test::CapturedTrace trace;
  EXPECT_FALSE(Language::Create(nullptr));
  EXPECT_TRUE(trace.Contains("wszPath in .\\src\\Language at line 22")) << trace.Text();
}

}  // namespace
