// Tests of the album's memory blocks: picture sizes and strides, sizes too large for the album,
// failed allocations, whole files, and memory owned outside.
#include "Buffer.h"

#include <gtest/gtest.h>

#include <new>

#include "CountedAlloc.h"
#include "InstalledLogger.h"
#include "support/TempDeviceRoot.h"

namespace {

// Fills a block by picture size, by byte count and from a file, and checks the size, stride and
// pointer it records. A failure has to leave the block empty and write a numbered log record, so
// the tests look at both. The allocation hook is process-wide and is cleared after each test.
class BufferTest : public ::testing::Test {
 protected:
  void TearDown() override { SetCountedAllocFailure({}); }

  albumtest::InstalledLogger log;
};

TEST_F(BufferTest, CreateRoundsRowsUpToFourBytes) {
  struct Case {
    int width, height, stride;
    uint32_t size;
  } cases[] = {{255, 10, 512, 5120}, {256, 1, 512, 512}, {1, 3, 4, 12}, {3, 2, 8, 16}};
  // One block serves all the cases, so each Create also has to replace the memory of the one
  // before. At two bytes a pixel, 255 pixels make 510 bytes, rounded up to 512, and ten rows make
  // 5120; 256 pixels make 512 and stay.
  Buffer buffer;
  for (const Case& c : cases) {
    ASSERT_TRUE(buffer.Create(c.width, c.height, 2));
    EXPECT_EQ(buffer.m_Stride, c.stride);
    EXPECT_EQ(buffer.m_Size, c.size);
  }
}

TEST_F(BufferTest, PicturesTooLargeOrEmptyAreRefusedWithoutWrappingTheirSize) {
  Buffer buffer;
  // 0x10000 x 0x10000 x 2 wraps to 0 in 32 bits; 8192 x 8192 x 2 is 128 MiB, past the album's bound.
  for (auto [width, height] : {std::pair{0x10000, 0x10000}, {8192, 8192}, {0, 10}, {10, -1}}) {
    // Without this, the record of an earlier pair would satisfy the check for a later one.
    log.Clear();
    EXPECT_FALSE(buffer.Create(width, height));
    EXPECT_EQ(buffer.m_Size, 0u);
    EXPECT_EQ(buffer.m_Stride, 0);
    EXPECT_EQ(buffer.m_pData, nullptr);
    EXPECT_TRUE(log.HasRecord("elog .\\caps\\Buffer 48"));
  }
}

TEST_F(BufferTest, AnExceptionInsideTheAllocationIsLoggedWithItsSize) {
  // The return type is spelled out because a body that only throws would be deduced as void.
  SetCountedAllocFailure([](size_t) -> bool { throw std::bad_alloc(); });
  Buffer buffer;
  EXPECT_FALSE(buffer.Create(255, 10));
  EXPECT_TRUE(log.HasRecord("elog 5120 .\\caps\\Buffer 42"));
  EXPECT_TRUE(log.HasRecord("elog .\\caps\\Buffer 48"));
  EXPECT_FALSE(buffer.Allocate(100));
  EXPECT_TRUE(log.HasRecord("elog 100 .\\caps\\Buffer 118"));
  EXPECT_TRUE(log.HasRecord("elog .\\caps\\Buffer 124"));
  EXPECT_EQ(buffer.m_pData, nullptr);
}

TEST_F(BufferTest, LoadFileReadsTheWholeFileOrLogsWhy) {
  t7test::TempDeviceRoot root;
  root.Write("pic.bin", "0123456789");
  Buffer buffer;
  ASSERT_TRUE(buffer.LoadFile(u"\\pic.bin"));
  EXPECT_EQ(std::string(buffer.m_pData, buffer.m_pData + buffer.m_Size), "0123456789");

  // The block still holds pic.bin here, so the failed load also has to drop the old contents.
  EXPECT_FALSE(buffer.LoadFile(u"\\none.bin"));
  EXPECT_TRUE(log.HasRecord("elog \\none.bin .\\caps\\Buffer 64"));
  EXPECT_TRUE(log.HasRecord("elog 2 .\\caps\\Buffer 65"));
  EXPECT_EQ(buffer.m_pData, nullptr);

  // The file can be read this time and only the memory is refused, which is why the record can
  // name its 10 bytes.
  SetCountedAllocFailure([](size_t) { return true; });
  EXPECT_FALSE(buffer.LoadFile(u"\\pic.bin"));
  EXPECT_TRUE(log.HasRecord("elog \\pic.bin .\\caps\\Buffer 83"));
  EXPECT_TRUE(log.HasRecord("elog 10 .\\caps\\Buffer 84"));
}

TEST_F(BufferTest, ReleasingOutsideOwnedMemoryKeepsItAndClearsTheRecord) {
  uint8_t memory[64] = {7};
  Buffer buffer;
  buffer.m_Size = sizeof memory;
  buffer.m_pData = memory;
  buffer.m_Stride = 8;
  // The array lies on the stack and must not reach the allocator's free; this flag makes Release
  // only forget it.
  buffer.m_OutsideOwned = true;
  const int32_t used = g_UsedSize;
  buffer.Release();
  EXPECT_EQ(buffer.m_Size, 0u);
  EXPECT_EQ(buffer.m_pData, nullptr);
  EXPECT_EQ(buffer.m_Stride, 0);
  EXPECT_FALSE(buffer.m_OutsideOwned);
  EXPECT_EQ(memory[0], 7);
  EXPECT_EQ(g_UsedSize, used);
}

}  // namespace
