// Tests of the XML reader: the file's signature and length, parse errors and their trace, the text
// syntax of each value type, Base64 blobs, and text an 8-bit parser would misread.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/CapturedTrace.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/XmlDeserializer.h"
#include "tessel7/scene/XmlText.h"

namespace {

constexpr uint32_t H(const char16_t* name) { return NameHash(name); }

// Little-endian UTF-16 bytes, with the signature unless told otherwise.
std::string Utf16(const std::u16string& text, bool signature = true) {
  const std::u16string all = signature ? u"\uFEFF" + text : text;
  return std::string(reinterpret_cast<const char*>(all.data()), all.size() * 2);
}

bool Load(XmlDeserializer& reader, const std::string& bytes) {
  return reader.LoadMemory(bytes.data(), static_cast<int>(bytes.size()));
}

// The "Movie" element of a file holding only <Movie V="value"/>.
DeserializerNodePtr MovieWithValue(XmlDeserializer& reader, const std::u16string& value) {
  DeserializerNodePtr movie;
  EXPECT_TRUE(Load(reader, Utf16(u"<Movie V=\"" + value + u"\"/>")));
  EXPECT_TRUE(reader.GetChild(H(u"Movie"), movie));
  return movie;
}

TEST(XmlDeserializer, NeedsALittleEndianSignature) {
  XmlDeserializer reader;
  EXPECT_TRUE(Load(reader, Utf16(u"<Movie/>")));
  EXPECT_FALSE(Load(reader, Utf16(u"<Movie/>", false)));

  std::string bigEndian;  // the same text in big-endian order, signature first
  for (char16_t c : u"\uFEFF<Movie/>") {
    if (c == 0) break;
    bigEndian += static_cast<char>(c >> 8);
    bigEndian += static_cast<char>(c & 0xFF);
  }
  EXPECT_FALSE(Load(reader, bigEndian));
  EXPECT_FALSE(Load(reader, Utf16(u"")));
  EXPECT_FALSE(Load(reader, std::string("\xFF", 1)));
}

TEST(XmlDeserializer, IgnoresALoneTrailingByteAndTextAfterA0Unit) {
  XmlDeserializer reader;
  DeserializerNodePtr movie;
  EXPECT_TRUE(Load(reader, Utf16(u"<Movie A=\"1\"/>") + "<"));
  EXPECT_TRUE(reader.GetChild(H(u"Movie"), movie));

  EXPECT_TRUE(Load(reader, Utf16(u"<Movie A=\"1\"/>") + std::string(2, '\0') + Utf16(u"<<<", false)));
  EXPECT_TRUE(reader.GetChild(H(u"Movie"), movie));
}

TEST(XmlDeserializer, TracesParseErrorsAndFails) {
  t7test::CapturedTrace output;
  XmlDeserializer reader;
  EXPECT_FALSE(Load(reader, Utf16(u"<Movie><Scene></Movie>")));
  EXPECT_TRUE(output.Contains("Tessel7DeserializerXml::Load - rapidxml::parse_error caught what = "));
  DeserializerNodeList all;
  EXPECT_TRUE(reader.GetAllChildren(all));
  EXPECT_TRUE(all.empty());

  output.Clear();
  std::u16string deep;
  for (int i = 0; i < 5000; ++i) deep += u"<a>";
  EXPECT_FALSE(Load(reader, Utf16(deep)));
  EXPECT_TRUE(output.Contains("nested too deeply"));
}

// How deep elements nest, as counted before parsing: only tags that stay open count, and a '>' or
// "/>" inside a quoted value ends nothing.
TEST(XmlDeserializer, NestingIsCountedOverTagsNotOverQuotedValues) {
  struct Case {
    const char* text;
    int limit;
    bool deeper;
  };
  const Case cases[] = {
      {"<a><b><c/></b></a>", 2, false},
      {"<a><b><c></c></b></a>", 2, true},
      {"<a x='>'><b y=\"/>\"><c/></b></a>", 2, false},
      {"<a x='/'><b y=\"a>b\" z='/'>", 1, true},
      {"<a x=\"/\"/><b/><c/>", 0, false},
      {"<a x=\"/\"><b/>", 0, true},
      {"<a/><b/><c x='>'/>", 0, false},
      {"<?xml version=\"1.0\"?><!-- <a><b> --><![CDATA[<a><b>]]><!DOCTYPE a><a/>", 0, false},
      {"<a x=\"never closed><b><c>", 0, true},
      {"<a x=\"never closed/", 0, false},
      {"<>", 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XmlNestsDeeperThan(c.text, std::strlen(c.text), c.limit), c.deeper) << c.text;
}

// A value's text, the getter that reads it, and what it gives.
enum class Getter { Int, Vector2, Vector3, RectF, Color, Bool };
struct Syntax {
  const char* what;
  std::u16string text;
  Getter getter;
  bool found;
  std::vector<int32_t> words;  // expected; when not found, the output must be left as it was
};
void PrintTo(const Syntax& row, std::ostream* out) { *out << row.what; }

class ValueSyntax : public ::testing::TestWithParam<Syntax> {};

TEST_P(ValueSyntax, ReadsTheWords) {
  const Syntax& row = GetParam();
  XmlDeserializer reader;
  auto movie = MovieWithValue(reader, row.text);
  const uint32_t v = H(u"V");
  std::vector<int32_t> got;
  bool found = false;
  switch (row.getter) {
    case Getter::Int: {
      int32_t value = -7;
      found = movie->GetInt(v, value);
      got = {value};
      break;
    }
    case Getter::Vector2: {
      Vector2 value{ostrim::fixed::FromRaw(-7), ostrim::fixed::FromRaw(-7)};
      found = movie->GetVector2(v, value);
      got = {value.x.raw(), value.y.raw()};
      break;
    }
    case Getter::Vector3: {
      Vector3 value(-7, -7, -7);
      found = movie->GetVector3(v, value);
      got = {value.x.raw(), value.y.raw(), value.z.raw()};
      break;
    }
    case Getter::RectF: {
      tessel7::Rect value{-7, -7, -7, -7};
      found = movie->GetRect(v, value);
      got = {value.x, value.y, value.width, value.height};
      break;
    }
    case Getter::Color: {
      Color value{1, 2, 3, 4};
      found = movie->GetColor(v, value);
      got = {value.r, value.g, value.b, value.a};
      break;
    }
    case Getter::Bool: {
      bool value = true;
      found = movie->GetBool(v, value);
      got = {value};
      break;
    }
  }
  EXPECT_EQ(found, row.found);
  EXPECT_EQ(got, row.words);
}

INSTANTIATE_TEST_SUITE_P(
    Xml, ValueSyntax,
    ::testing::Values(Syntax{"Int", u"42", Getter::Int, true, {42}},
                      Syntax{"IntSpacesAndSign", u"  -65536", Getter::Int, true, {-65536}},
                      Syntax{"IntTrailingText", u"12px", Getter::Int, true, {12}},
                      Syntax{"IntWraps", u"4294967297", Getter::Int, true, {1}},
                      Syntax{"IntNotANumber", u"abc", Getter::Int, false, {-7}},
                      Syntax{"IntEmpty", u"", Getter::Int, false, {-7}},
                      Syntax{"PairNoSpace", u"10,20", Getter::Vector2, true, {10, 20}},
                      Syntax{"PairSpaced", u"10, 20", Getter::Vector2, true, {10, 20}},
                      Syntax{"PairManySpaces", u"10,\t\n 20", Getter::Vector2, true, {10, 20}},
                      // A multi-number value read only in part is not stored at all.
                      Syntax{"PairWithoutComma", u"10 20", Getter::Vector2, false, {-7, -7}},
                      Syntax{"PairSpaceBeforeComma", u"10 , 20", Getter::Vector2, false, {-7, -7}},
                      Syntax{"Triple", u"655360, 1310720, 0", Getter::Vector3, true, {655360, 1310720, 0}},
                      Syntax{"TripleShort", u"1, 2", Getter::Vector3, false, {-7, -7, -7}},
                      Syntax{"Quad", u"1, -2, 3, 4", Getter::RectF, true, {1, -2, 3, 4}},
                      Syntax{"QuadBroken", u"1, 2, x, 4", Getter::RectF, false, {-7, -7, -7, -7}},
                      Syntax{"ColorLowBytes", u"255, 128, 0, 300", Getter::Color, true, {255, 128, 0, 44}},
                      Syntax{"ColorThreeNumbers", u"255, 128, 0", Getter::Color, false, {1, 2, 3, 4}},
                      Syntax{"BoolTrue", u"True", Getter::Bool, true, {1}},
                      Syntax{"BoolLowerCase", u"true", Getter::Bool, true, {0}},
                      Syntax{"BoolOne", u"1", Getter::Bool, true, {0}},
                      Syntax{"BoolPadded", u" True", Getter::Bool, true, {0}}),
    [](const auto& info) { return std::string(info.param.what); });

struct Base64Case {
  const char* what;
  std::u16string text;
  bool found;
  std::string bytes;
};
void PrintTo(const Base64Case& row, std::ostream* out) { *out << row.what; }

class Base64Value : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Value, DecodesIntoTheBlob) {
  XmlDeserializer reader;
  auto movie = MovieWithValue(reader, GetParam().text);
  Blob blob;
  ASSERT_TRUE(blob.Resize(3));
  EXPECT_EQ(movie->GetBlob(H(u"V"), blob), GetParam().found);
  if (!GetParam().found) return;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.Bytes()), blob.Length()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Xml, Base64Value,
    ::testing::Values(Base64Case{"Three", u"QUJD", true, "ABC"}, Base64Case{"Two", u"QUI=", true, "AB"},
                      Base64Case{"One", u"QQ==", true, "A"},
                      Base64Case{"LineBreak", u"QU&#10;JD", true, "ABC"},
                      Base64Case{"Longer", u"SGVsbG8sIHdvcmxk", true, "Hello, world"},
                      // The padding claims one byte; no more than that is written.
                      Base64Case{"PaddingUnderstatesTheLength", u"QUJD==", true, "A"},
                      Base64Case{"PartialGroup", u"QUJDRA", true, "ABC"},
                      Base64Case{"TooShort", u"QQ", false, ""}, Base64Case{"Empty", u"", false, ""},
                      Base64Case{"NoSignificantCharacters", u"....", false, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(XmlDeserializer, ReadsTextAnEightBitParserWouldMisread) {
  XmlDeserializer reader;
  // U+AC00 ends in 0x00, U+AC22 in '"', U+AC3C in '<'.
  ASSERT_TRUE(Load(reader, Utf16(u"<Movie V=\"\uAC00\uAC22\uAC3C\" \uAC3C=\"x\">\uAC3C text \uAC00"
                                 u"<Child N=\"&#x4E2D;&amp;&lt;\"/></Movie>")));
  DeserializerNodePtr movie, child;
  ASSERT_TRUE(reader.GetChild(H(u"Movie"), movie));
  const char16_t* text = nullptr;
  EXPECT_TRUE(movie->GetAttributeText(H(u"V"), text));
  EXPECT_EQ(std::u16string(text), u"\uAC00\uAC22\uAC3C");
  EXPECT_TRUE(movie->GetAttributeText(H(u"\uAC3C"), text));
  EXPECT_EQ(std::u16string(text), u"x");
  ASSERT_TRUE(movie->GetChild(H(u"Child"), child));
  Bstrlib::BString value;
  EXPECT_TRUE(child->GetString(H(u"N"), value));
  EXPECT_EQ(std::u16string(value.CStr()), u"中&<");
}

// A long string value takes memory in proportion to it: the string's units, and while they are
// made a copy at most (4 Mi units of CJK text are 12 MiB in the file's UTF-8 text, 8 MiB as units).
TEST(XmlDeserializer, ALongStringTakesMemoryInProportionToIt) {
  constexpr size_t kUnits = 4 << 20;
  XmlDeserializer reader;
  DeserializerNodePtr movie = MovieWithValue(reader, std::u16string(kUnits, u'\u4E2D'));
  ASSERT_TRUE(movie);
  Bstrlib::BString value;
  ASSERT_TRUE(movie->GetString(H(u"V"), value));
  ASSERT_EQ(value.length(), static_cast<int>(kUnits));
  EXPECT_EQ(value.charAt(static_cast<int>(kUnits) - 1), u'\u4E2D');
  if (!t7test::kMeasuresMemory) return;
  const long growth = t7test::PeakGrowthKib([&] {
    Bstrlib::BString again;
    movie->GetString(H(u"V"), again);
  });
  ASSERT_GE(growth, 0);
  EXPECT_LT(growth, static_cast<long>(3 * kUnits * sizeof(char16_t) / 1024)) << "KiB";
}

TEST(XmlDeserializer, KeepsSurrogatePairsAndReplacesLoneSurrogates) {
  std::u16string text = u"<Movie Pair=\"ab\U0001F600cd\" Lone=\"abcdefgh";
  text += static_cast<char16_t>(0xD800);
  text += u"ijkl\"/>";
  XmlDeserializer reader;
  ASSERT_TRUE(Load(reader, Utf16(text)));
  DeserializerNodePtr movie;
  ASSERT_TRUE(reader.GetChild(H(u"Movie"), movie));
  const char16_t* value = nullptr;
  EXPECT_TRUE(movie->GetAttributeText(H(u"Pair"), value));
  EXPECT_EQ(std::u16string(value), u"ab\U0001F600cd");
  EXPECT_TRUE(movie->GetAttributeText(H(u"Lone"), value));
  EXPECT_EQ(std::u16string(value), u"abcdefgh\uFFFDijkl");
}

// The reader takes long runs of ASCII in blocks: a unit that is not ASCII, or a 0 unit that ends
// the text, is found wherever it falls in or after a block.
TEST(XmlDeserializer, ReadsNonAsciiAndStopsAtA0UnitAtAnyPlaceInARun) {
  const std::u16string specials[] = {u"\u00E9", u"\u20AC", u"\U0001F600", u"\u00FF\u0100"};
  for (size_t run = 0; run < 40; ++run) {
    const std::u16string ascii(run, u'a');
    for (const std::u16string& special : specials) {
      const std::u16string value = ascii + special + u"bcdefghijklmnopqrstuvwxyz";
      XmlDeserializer reader;
      ASSERT_TRUE(Load(reader, Utf16(u"<Movie V=\"" + value + u"\"/>")));
      DeserializerNodePtr movie;
      ASSERT_TRUE(reader.GetChild(H(u"Movie"), movie));
      const char16_t* text = nullptr;
      EXPECT_TRUE(movie->GetAttributeText(H(u"V"), text));
      EXPECT_EQ(std::u16string(text), value) << "after " << run << " ASCII units";
    }
    // A 0 unit ends the text: the element before it is whole, what follows it is never read.
    XmlDeserializer reader;
    std::u16string text = u"<Movie V=\"" + ascii + u"\"/>";
    text += u'\0';
    text += u"<<<" + ascii;
    ASSERT_TRUE(Load(reader, Utf16(text))) << "after " << run << " ASCII units";
    DeserializerNodePtr movie;
    EXPECT_TRUE(reader.GetChild(H(u"Movie"), movie));
  }
}

// A file is converted as it is read, a piece at a time: a surrogate pair or a character that is
// not ASCII read across the end of a piece is whole, and a long file reads as the same text from
// the device as from memory.
TEST(XmlDeserializer, AFileReadInPiecesKeepsCharactersAcrossTheirEnds) {
  constexpr size_t kPieceUnits = 64 * 1024 / 2;  // the units of one piece read after the signature
  t7test::TempDeviceRoot root;
  const std::u16string head = u"<Movie V=\"";
  for (const std::u16string special : {u"\U0001F600", u"\u00E9\u20AC"}) {
    for (size_t shift = 0; shift < 3; ++shift) {
      // The special characters begin one unit before the end of the first piece, at it, or after.
      const size_t before = kPieceUnits - 1 - head.size() + shift - 1;
      const std::u16string value = std::u16string(before, u'a') + special + std::u16string(kPieceUnits, u'b');
      root.Write("big.t7", Utf16(head + value + u"\"/>"));
      XmlDeserializer reader;
      ASSERT_TRUE(reader.Load(u"\\big.t7")) << "shift " << shift;
      DeserializerNodePtr movie;
      ASSERT_TRUE(reader.GetChild(H(u"Movie"), movie));
      const char16_t* text = nullptr;
      EXPECT_TRUE(movie->GetAttributeText(H(u"V"), text));
      EXPECT_TRUE(std::u16string(text) == value) << "shift " << shift;
    }
  }
}

// A text of a few megabytes is converted into a block of its own (laid out for huge pages), which is
// kept for the next large text that fits in it: read from the device or from memory, after a longer
// text or before one, each is whole to its last characters and holds nothing of the text before.
TEST(XmlDeserializer, ATextLargerThanAHugePageIsWholeFromTheDeviceAndFromMemory) {
  t7test::TempDeviceRoot root;
  for (const size_t length : {size_t{1} << 20, size_t{1} << 19, size_t{3} << 20}) {
    const std::u16string value = std::u16string(length, length == size_t{1} << 19 ? u'b' : u'a') + u"\u00E9\U0001F600z";
    const std::string bytes = Utf16(u"<Movie V=\"" + value + u"\"/>");
    root.Write("huge.t7", bytes);
    for (const bool fromDevice : {true, false}) {
      XmlDeserializer reader;
      ASSERT_TRUE(fromDevice ? reader.Load(u"\\huge.t7") : Load(reader, bytes)) << fromDevice;
      DeserializerNodePtr movie;
      ASSERT_TRUE(reader.GetChild(H(u"Movie"), movie));
      const char16_t* text = nullptr;
      ASSERT_TRUE(movie->GetAttributeText(H(u"V"), text));
      EXPECT_TRUE(std::u16string(text) == value) << "from the device: " << fromDevice << ", length " << length;
    }
  }
}

// The block of a large text that went is the next one's when it fits, so a scene loaded again is
// converted into memory already touched.
TEST(XmlDeserializer, ALargeTextGoesIntoTheBlockOfTheLastOne) {
  const std::string bytes = Utf16(u"<Movie V=\"" + std::u16string(size_t{1} << 20, u'a') + u"\"/>");
  const auto convert = [&bytes](XmlTextBuffer& text) {
    size_t size = 0;
    EXPECT_EQ(XmlTextResult::Ok, Utf16FileToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text, size));
    EXPECT_EQ(bytes.size() / 2 - 1, size);
    return static_cast<const void*>(text.get());
  };
  XmlTextBuffer first;
  const void* block = convert(first);
  first.reset();
  XmlTextBuffer again;
  EXPECT_EQ(block, convert(again));
  XmlTextBuffer meanwhile;  // the kept block is taken: another text has one of its own
  EXPECT_NE(block, convert(meanwhile));
}

TEST(XmlDeserializer, TheRootHasNoNameOrAttributes) {
  XmlDeserializer reader;
  ASSERT_TRUE(Load(reader, Utf16(u"<?xml version=\"1.0\"?><!-- note --><Movie/><Movie/>")));
  DeserializerNodePtr root;
  ASSERT_TRUE(reader.GetRoot(root));
  EXPECT_EQ(root->GetNameHash(), 0u);
  DeserializerNodeList movies;
  EXPECT_TRUE(root->GetChildren(H(u"Movie"), movies));
  EXPECT_EQ(movies.size(), 2u);
}

}  // namespace
