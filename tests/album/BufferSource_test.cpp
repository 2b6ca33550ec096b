// Tests of the decode buffer pool: its size with enough memory and with too little, and taking and
// giving back buffers.
#include "BufferSource.h"

#include <gtest/gtest.h>

#include <new>
#include <set>

#include "CountedAlloc.h"
#include "InstalledLogger.h"

namespace {

// Drains and refills a pool that cuts equal decode buffers out of 2 MiB chunks, and reads what
// Create logged through the fixture's logger. Allocation failures come from a process-wide hook,
// which TearDown clears so that it can not reach the next test.
class BufferSourceTest : public ::testing::Test {
 protected:
  void TearDown() override { SetCountedAllocFailure({}); }

  albumtest::InstalledLogger log;
};

TEST_F(BufferSourceTest, EnoughMemoryGivesFifteenBuffersInTwoChunksAndDestroyGivesItAllBack) {
  const int32_t before = g_UsedSize;
  BufferSource pool;
  EXPECT_EQ(pool.Create(0x40000, 15), 15u);
  EXPECT_TRUE(log.HasRecord("BufferSource::Create 262144 x 15"));
  // 2097152 / 262144 gives 8 buffers a chunk, so 15 buffers need a second chunk that is not used
  // up.
  EXPECT_TRUE(log.HasRecord("BufferSource chunks requirement: 2097152 8x2"));
  EXPECT_TRUE(log.HasRecord("2 chunks created."));
  EXPECT_TRUE(log.HasRecord("15 buffers created."));
  EXPECT_GE(g_UsedSize - before, 2 * 0x200000);

  // A set drops duplicates, so 15 entries mean that no two buffers share an address.
  std::set<uint8_t*> pixels;
  for (int i = 0; i < 15; ++i) {
    DecodeBuffer* buffer = pool.Acquire();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->m_BeginCode, 123);
    EXPECT_EQ(buffer->m_EndCode, 456);
    buffer->m_pPixels[0] = 1;
    buffer->m_pPixels[0x40000 - 1] = 1;  // the whole buffer is the pool's memory
    pixels.insert(buffer->m_pPixels);
  }
  EXPECT_EQ(pixels.size(), 15u);
  pool.Destroy();
  EXPECT_EQ(pool.BufferCount(), 0u);
  EXPECT_EQ(g_UsedSize, before);
}

TEST_F(BufferSourceTest, WithoutTheSecondChunkThePoolHoldsEight) {
  // The second chunk fails as an empty heap fails, or by an exception inside the allocation.
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    log.Clear();
    int chunks = 0;
    SetCountedAllocFailure([&](size_t size) {
      // Only chunk-sized requests are counted: the first passes with the count at 1, the second
      // fails.
      if (size != BufferSource::kChunkSize || ++chunks < 2) return false;
      if (raise) throw std::bad_alloc();
      return true;
    });
    BufferSource pool;
    EXPECT_EQ(pool.Create(0x40000, 15), 8u);
    EXPECT_TRUE(log.HasRecord("elog .\\BufferSource 136"));
    // The record with the size comes only from the exception; a plain null leaves just the other
    // one.
    EXPECT_EQ(log.HasRecord("elog 2097152 .\\BufferSource 24"), raise);
    EXPECT_TRUE(log.HasRecord("1 chunks created."));
    EXPECT_TRUE(log.HasRecord("8 buffers created."));
  }
}

TEST_F(BufferSourceTest, NoChunkAtAllGivesAnEmptyPool) {
  const int32_t before = g_UsedSize;
  SetCountedAllocFailure([](size_t size) { return size == BufferSource::kChunkSize; });
  BufferSource pool;
  EXPECT_EQ(pool.Create(0x40000, 15), 0u);
  EXPECT_TRUE(log.HasRecord("elog .\\BufferSource 146"));
  EXPECT_EQ(pool.Acquire(), nullptr);
  // The pool is still alive here, so a failed Create must itself leave nothing allocated.
  EXPECT_EQ(g_UsedSize, before);
}

TEST_F(BufferSourceTest, TheSixteenthAcquireIsNullUntilABufferIsGivenBack) {
  BufferSource pool;
  ASSERT_EQ(pool.Create(0x40000, 15), 15u);
  DecodeBuffer* taken[15];
  for (auto& buffer : taken) buffer = pool.Acquire();
  EXPECT_EQ(pool.Acquire(), nullptr);
  // Clearing the flag is all it takes to give a buffer back; the next Acquire finds it in the
  // middle of the pool.
  taken[6]->m_InUse = false;
  EXPECT_EQ(pool.Acquire(), taken[6]);
  EXPECT_EQ(pool.Acquire(), nullptr);
}

}  // namespace
