// Tests of the streams: memory streams at the edges of their block (foreign and owned), file
// streams over a temporary device root, and the write helpers' byte layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "luart/fastheap.h"
#include "support/CapturedTrace.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/FileStream.h"
#include "tessel7/foundation/MemoryStream.h"

namespace {

std::vector<uint8_t> Bytes(MemoryStream& s) { return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetLength()); }

}  // namespace

TEST(MemoryStream, ReadsStayInsideTheBlock) {
  const char data[] = "0123456789AB";  // 12 bytes and a terminator
  MemoryStream s(data, 12);
  char out[16] = {};
  EXPECT_EQ(s.Read(out, 4), 4);
  EXPECT_EQ(std::string(out, 4), "0123");
  EXPECT_EQ(s.Read(out, 12), -1);  // 8 left
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.Read(out, -1), -1);
  EXPECT_EQ(s.ReadAt(out, 0, 1), -1);
  EXPECT_EQ(s.Read(out, 8), 8);
  EXPECT_EQ(s.Read(out, 0), 0);
  EXPECT_EQ(s.Read(out, 1), -1);

  // Seek does not clamp, but nothing is read outside the block.
  EXPECT_EQ(s.Seek(-3, 2), 9);
  EXPECT_EQ(s.Seek(2, 1), 11);
  EXPECT_EQ(s.Seek(5, 7), 11);  // unknown origin
  EXPECT_EQ(s.Seek(-20, 1), -9);
  EXPECT_EQ(s.Read(out, 1), -1);
  EXPECT_EQ(s.Seek(100, 0), 100);
  EXPECT_EQ(s.Read(out, 1), -1);
  EXPECT_EQ(s.Seek(0x7FFFFFFF, 0), 0x7FFFFFFF);
  EXPECT_EQ(s.Read(out, 2), -1);  // position + count overflows 32 bits
}

TEST(MemoryStream, ForeignMemoryNeverGrowsOrIsWrittenOutside) {
  char data[8] = "abcdefg";
  MemoryStream s(data, 4);
  EXPECT_EQ(s.Seek(2, 0), 2);
  EXPECT_EQ(s.Write("XY", 2), 2);
  EXPECT_EQ(s.Write("Z", 1), -1);  // past the end of foreign memory
  s.Seek(-2, 0);
  EXPECT_EQ(s.Write("!", 1), -1);  // before the block
  EXPECT_EQ(std::string(data), "abXYefg");
  s.Close();
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(std::string(data), "abXYefg");  // not freed, not touched
}

TEST(MemoryStream, OwnedBlockGrowsToExactlyTheNewEnd) {
  MemoryStream s;
  EXPECT_TRUE(s.Owns());
  EXPECT_EQ(s.Write("abc", 3), 3);
  EXPECT_EQ(s.GetLength(), 3);
  s.Seek(5, 0);  // a gap of two bytes
  EXPECT_EQ(s.Write("Z", 1), 1);
  EXPECT_EQ(s.GetLength(), 6);
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 'Z'}));
  s.Seek(-1, 0);
  EXPECT_EQ(s.Write("x", 1), -1);  // a negative position writes nothing
  EXPECT_EQ(s.Write("x", -1), -1);
  EXPECT_EQ(s.GetLength(), 6);

  auto* block = static_cast<uint8_t*>(fast_malloc(2));
  block[0] = 7, block[1] = 9;
  s.Adopt(block, 2);
  uint8_t out[2];
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.Read(out, 2), 2);
  EXPECT_EQ(out[1], 9);
}

TEST(MemoryStream, WriteHelpersLayOutLittleEndianWords) {
  MemoryStream s;
  EXPECT_TRUE(s.WriteByte(0xAB));
  EXPECT_TRUE(s.WriteInt32(-2));
  EXPECT_TRUE(s.WriteUInt32(0x01020304u));
  EXPECT_TRUE(s.WriteFixed(ostrim::fixed::FromInt(1)));
  EXPECT_TRUE(s.WriteString(Bstrlib::BString(u"h\u00e9")));
  EXPECT_TRUE(s.WriteString(Bstrlib::BString()));
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0xAB, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00,
                                            0x02, 0x00, 0x00, 0x00, 'h', 0x00, 0xE9, 0x00, 0x00, 0x00, 0x00, 0x00}));

  char small[5];
  MemoryStream full(small, 5);
  EXPECT_FALSE(full.WriteString(Bstrlib::BString(u"ab")));  // the length fits, the units do not
  EXPECT_FALSE(full.WriteInt32(1));
}

TEST(FileStream, ReadsSeeksAndFailsWithReports) {
  t7test::TempDeviceRoot root;
  root.Write("windows/data.bin", "0123456789");
  FileStream s;
  ASSERT_TRUE(s.Initialize(u"\\Windows\\DATA.bin"));
  EXPECT_EQ(s.GetLength(), 10);
  char out[16] = {};
  EXPECT_EQ(s.Read(out, 4), 4);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.Read(out, 16), 6);  // up to the end
  EXPECT_EQ(std::string(out, 6), "456789");
  EXPECT_EQ(s.ReadAt(out, 2, 3), 3);
  EXPECT_EQ(std::string(out, 3), "234");
  EXPECT_EQ(s.Seek(-2, 2), 8);
  EXPECT_EQ(s.Seek(1, 1), 9);

  t7test::CapturedTrace output;
  EXPECT_EQ(s.Write("x", 1), -1);  // opened for reading only
  EXPECT_EQ(s.ReadAt(out, -1, 1), -1);
  EXPECT_EQ(s.GetPosition(), 9);
  EXPECT_TRUE(output.Contains("ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - false in .\\src\\FileStream at line "));
  EXPECT_EQ(output.Lines().size(), 2u);

  s.Close();
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_FALSE(s.Initialize(u"\\windows\\missing.bin"));
  EXPECT_FALSE(s.Initialize(nullptr));
  output.Clear();
  EXPECT_EQ(s.Read(out, 1), -1);
  EXPECT_EQ(s.Seek(0, 0), 0);
  EXPECT_EQ(output.Lines().size(), 2u);
}
