// Tests of the binary reader on hand-made and damaged files: records of unknown type, payloads of
// the wrong size, text without its terminator, and files cut short or corrupted, none of which
// may make the reader look outside the file.
#include "tessel7/scene/BinaryDeserializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/CapturedTrace.h"
#include "support/SceneWriter.h"
#include "tessel7/foundation/NameHash.h"

namespace {

// Builds scene files byte by byte and checks what the reader finds in them. A record is three
// words (type, name hash, payload size) and then its payload; an element's payload is itself a run
// of records, so nested calls of the helpers make nested elements. Movie loads such bytes and
// hands back the top element, on which the tests call the typed getters. The later tests append
// damage, let a child overrun its element, or cut a written file at each length, and check that
// complete records before the fault are still found.
constexpr uint32_t H(const char16_t* name) { return NameHash(name); }

std::string Word(int32_t w) { return std::string(reinterpret_cast<const char*>(&w), 4); }

// The size word counts the payload alone, not the 12 header bytes: an attribute holding Word(1) is
// 16 bytes long and states 4.
std::string Record(int32_t type, uint32_t hash, const std::string& payload) {
  return Word(type) + Word(static_cast<int32_t>(hash)) + Word(static_cast<int32_t>(payload.size())) + payload;
}
std::string Attribute(const char16_t* name, const std::string& payload) { return Record(2, H(name), payload); }
std::string Element(const char16_t* name, const std::string& payload) { return Record(1, H(name), payload); }
// Adds no terminator; a test that wants one appends two zero bytes itself.
std::string Units(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Callers pass temporary strings that are gone once their statement ends, yet read the node
// afterwards, so the reader must hold bytes of its own after LoadMemory.
DeserializerNodePtr Movie(BinaryDeserializer& reader, const std::string& bytes) {
  DeserializerNodePtr movie;
  EXPECT_TRUE(reader.LoadMemory(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_TRUE(reader.GetChild(H(u"Movie"), movie));
  return movie;
}

TEST(BinaryDeserializer, SkipsRecordsOfOtherTypes) {
  BinaryDeserializer reader;
  // Both records of other types carry B's hash and come before the real B, so a lookup that
  // ignored the type would meet the 9 or the empty payload first.
  auto movie = Movie(reader, Element(u"Movie", Attribute(u"A", Word(1)) + Record(3, H(u"B"), Word(9)) +
                                                   Record(0, H(u"B"), "") + Attribute(u"B", Word(2))));
  int32_t b = 0;
  EXPECT_TRUE(movie->GetInt(H(u"B"), b));
  EXPECT_EQ(b, 2);
}

TEST(BinaryDeserializer, PayloadsOfTheWrongSizeAreNotRead) {
  BinaryDeserializer reader;
  auto movie =
      Movie(reader, Element(u"Movie", Attribute(u"Two", Word(2)) + Attribute(u"Short", std::string("\x01\x00", 2)) +
                                          Attribute(u"Long", Word(1) + Word(0) + Word(0) + Word(0)) +
                                          Attribute(u"Nothing", "")));
  // Starts as true so that the check below shows the getter wrote false, and didn't merely leave
  // the flag alone.
  bool flag = true;
  EXPECT_TRUE(movie->GetBool(H(u"Two"), flag));
  EXPECT_FALSE(flag);  // only the word 1 is true

  // A value none of the payloads holds: still finding 77 at the end proves that a failed getter
  // leaves its output untouched.
  int32_t value = 77;
  EXPECT_FALSE(movie->GetInt(H(u"Short"), value));
  EXPECT_FALSE(movie->GetBool(H(u"Long"), flag));
  EXPECT_FALSE(movie->GetInt(H(u"Long"), value));
  EXPECT_EQ(value, 77);
  Vector3 v(1, 2, 3);
  EXPECT_FALSE(movie->GetVector3(H(u"Long"), v));  // 16 bytes for 12
  // The third word of "Long" is 0, so z would have changed had the first 12 bytes been copied.
  EXPECT_EQ(v.z.raw(), 3);
  RectF r;
  EXPECT_TRUE(movie->GetRectF(H(u"Long"), r));
  EXPECT_EQ(r.x.raw(), 1);

  Blob blob;
  EXPECT_FALSE(movie->GetBlob(H(u"Nothing"), blob));
  EXPECT_TRUE(movie->GetBlob(H(u"Short"), blob));
  EXPECT_EQ(blob.Length(), 2u);
  EXPECT_TRUE(movie->GetBlob(H(u"Long"), blob));  // the block grows
  EXPECT_EQ(blob.Length(), 16u);
}

TEST(BinaryDeserializer, TextEndsAtItsTerminatorOrThePayloadsEnd) {
  BinaryDeserializer reader;
  // "Odd" follows a 3-byte blob, so its text lies at an odd address.
  auto movie =
      Movie(reader, Element(u"Movie", Attribute(u"Ended", Units(u"ab") + std::string(2, '\0') + Units(u"cd")) +
                                          Attribute(u"Open", Units(u"xyz")) + Attribute(u"Lone", Units(u"pq") + "r") +
                                          Attribute(u"Blob", "\x01\x02\x03") +
                                          Attribute(u"Odd", Units(u"日本") + std::string(2, '\0'))));
  Bstrlib::BString text;
  const char16_t* raw = nullptr;
  EXPECT_TRUE(movie->GetString(H(u"Ended"), text));
  EXPECT_EQ(std::u16string(text.CStr()), u"ab");
  EXPECT_TRUE(movie->GetString(H(u"Open"), text));
  EXPECT_EQ(std::u16string(text.CStr()), u"xyz");
  // Five bytes make two whole units; the odd byte left over is dropped.
  EXPECT_TRUE(movie->GetString(H(u"Lone"), text));
  EXPECT_EQ(std::u16string(text.CStr()), u"pq");

  EXPECT_TRUE(movie->GetAttributeText(H(u"Ended"), raw));
  EXPECT_EQ(std::u16string(raw), u"ab");
  // This payload has no terminator and the next record's header follows it directly, so the text
  // has to come back as a terminated copy, not as a pointer into the file.
  EXPECT_TRUE(movie->GetAttributeText(H(u"Open"), raw));
  EXPECT_EQ(std::u16string(raw), u"xyz");
  const char16_t* again = nullptr;
  EXPECT_TRUE(movie->GetAttributeText(H(u"Open"), again));
  EXPECT_EQ(again, raw);  // one copy per attribute
  EXPECT_TRUE(movie->GetAttributeText(H(u"Odd"), raw));
  EXPECT_EQ(std::u16string(raw), u"日本");
}

// Each damaged file holds a good "Movie" element first, then the damage, which is traced once with
// its byte offset.
struct Damage {
  // Also the test's name through the generator below, so it must be unique and made of letters,
  // digits or underscores.
  const char* what;
  std::string tail;
  const char* trace;  // what follows "the record at byte offset N "
};
// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const Damage& row, std::ostream* out) { *out << row.what; }

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, EndsTheScanAfterTheGoodRecords) {
  // 12 header bytes, 16 for "Count" and 12 for the empty "Child" make 40, the offset the trace
  // must name.
  const std::string good = Element(u"Movie", Attribute(u"Count", Word(5)) + Element(u"Child", ""));
  BinaryDeserializer reader;
  const std::string bytes = good + GetParam().tail;
  t7test::CapturedTrace trace;
  // Damage at the end doesn't fail the load; it only stops the scan there.
  ASSERT_TRUE(reader.LoadMemory(bytes.data(), static_cast<int>(bytes.size())));
  ASSERT_EQ(trace.Lines().size(), 1u) << trace.Text();
  EXPECT_TRUE(trace.Contains("BinaryDeserializer::Load - the bytes in memory: the record at byte offset " +
                             std::to_string(good.size()) + " " + GetParam().trace))
      << trace.Text();
  DeserializerNodeList all;
  EXPECT_TRUE(reader.GetAllChildren(all));
  ASSERT_EQ(all.size(), 1u);
  int32_t count = 0;
  EXPECT_TRUE(all[0]->GetInt(H(u"Count"), count));
  EXPECT_EQ(count, 5);
  DeserializerNodePtr child;
  EXPECT_FALSE(reader.GetChild(H(u"Late"), child));
}

// The sizes aim at the position arithmetic, with the damage at offset 40 and its payload at 52. A
// size of -12 would cancel the header and lead back to 40, the same record again. 2147483640 added
// to 52 passes the largest 32-bit signed value, so a sum compared with the file's length could
// wrap to a negative number and pass. "HugeSize" leaves out the end of its message, as the trace
// is searched for the text given.
INSTANTIATE_TEST_SUITE_P(
    Binary, DamagedFile,
    ::testing::Values(
        Damage{"HeaderCutShort", Word(1) + Word(static_cast<int32_t>(H(u"Late"))),
               "is cut short: the file holds 8 of its 12 header bytes"},
        Damage{"OneByte", "\x01", "is cut short: the file holds 1 of its 12 header bytes"},
        Damage{"NegativeSize", Word(1) + Word(static_cast<int32_t>(H(u"Late"))) + Word(-12) + Word(0),
               "overruns its parent: it claims -12 bytes of payload, the file holds 4 after its header"},
        Damage{"SizePastTheEnd", Word(1) + Word(static_cast<int32_t>(H(u"Late"))) + Word(5) + "abcd",
               "overruns its parent: it claims 5 bytes of payload, the file holds 4 after its header"},
        Damage{"HugeSize", Word(1) + Word(static_cast<int32_t>(H(u"Late"))) + Word(0x7FFFFFFF) + Word(0),
               "overruns its parent: it claims 2147483647 bytes of payload"},
        Damage{"SizeWrapsPosition", Word(2) + Word(0) + Word(0x7FFFFFF8) + Element(u"Late", ""),
               "overruns its parent: it claims 2147483640 bytes of payload, the file holds 12 after its header"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(BinaryDeserializer, AChildThatClaimsMoreThanItsParentIsIgnored) {
  // The child's size runs past the parent's payload, though not past the file.
  const std::string inner = Word(1) + Word(static_cast<int32_t>(H(u"Child"))) + Word(40);
  // "Movie" holds just the child's 12-byte header, so 0 bytes remain for the 40 claimed. The 64
  // zeros after it would cover those 40, so a check against the file's end alone would accept the
  // child.
  BinaryDeserializer reader;
  t7test::CapturedTrace trace;
  auto movie = Movie(reader, Element(u"Movie", inner) + std::string(64, '\0'));
  DeserializerNodePtr child;
  EXPECT_FALSE(movie->GetChild(H(u"Child"), child));
  EXPECT_TRUE(trace.Contains("the record at byte offset 12 overruns its parent: it claims 40 bytes of payload, "
                             "its element holds 0 after its header"))
      << trace.Text();
}

// Every prefix of a real file: the records complete in it are found, nothing else is, and nothing
// outside the prefix is read (the fuzz targets run the same under the address sanitizer).
TEST(BinaryDeserializer, EveryTruncationOfAFileIsSafe) {
  t7test::SceneWriter writer;
  writer.Add(u"Library").String(u"Name", u"lib");
  auto& movie = writer.Add(u"Movie");
  movie.Int(u"Count", 3).String(u"Title", u"Заголовок");
  movie.Add(u"Child").Words(u"Position", {1, 2, 3});
  const std::string bytes = writer.Binary();
  // The library is whole from a length of 32 on, hence the >= below.
  const size_t libraryEnd = 12 + 12 + 8;  // "lib" and its terminator

  // Stops one byte short of the whole file, in which "Movie" would rightly be found.
  for (size_t length = 1; length < bytes.size(); ++length) {
    // A copy of exactly this length, so that a read past its end leaves the allocation, where the
    // address sanitizer can see it; inside the full string it would hit valid bytes unnoticed.
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    BinaryDeserializer reader;
    ASSERT_TRUE(reader.LoadMemory(prefix.data(), static_cast<int>(length)));
    DeserializerNodeList all;
    reader.GetAllChildren(all);
    EXPECT_EQ(all.size(), length >= libraryEnd ? 1u : 0u) << length;
    DeserializerNodePtr node;
    // "Movie" is the last record, so each prefix cuts it somewhere; even with its header present
    // it is dropped whole, not returned with the attributes that fit.
    EXPECT_FALSE(reader.GetChild(H(u"Movie"), node)) << length;
  }
}

}  // namespace
