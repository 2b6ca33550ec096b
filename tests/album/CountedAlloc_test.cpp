// Tests of the counted allocator's imaging-kit member as the kit's allocation hook: the kit's
// buffers and a render's working memory are counted while they live, an exception inside one of
// its allocations is the member's record and the kit's CERR_MEMORY, and the 32-bit word the member
// clears lies inside the block it gives.
#include "CountedAlloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "InstalledLogger.h"
#include "TestPictures.h"
#include "caps/KitBuffer.h"
#include "caps/KitMemory.h"
#include "caps/KitSession.h"
#include "luart/fastheap.h"

namespace {

class KitMember : public ::testing::Test {
 protected:
  KitMember() { caps::SetKitMemory(CountedAllocKit, CountedFree); }
  ~KitMember() override {
    caps::SetKitMemory(nullptr, nullptr);
    SetCountedAllocFailure({});
  }

  albumtest::InstalledLogger m_log;
};

TEST_F(KitMember, ClearsTheWordAtTheSizeRoundedDownToFourWithinItsBlock) {
  for (const size_t size : {size_t{8}, size_t{10}, size_t{1}}) {
    auto* block = static_cast<uint8_t*>(CountedAllocKit(size));
    ASSERT_NE(block, nullptr);
    const size_t word = size & ~size_t{3};
    EXPECT_GE(get_pointer_size(block), word + 4) << size;
    uint32_t cleared = 1;
    std::memcpy(&cleared, block + word, 4);
    EXPECT_EQ(cleared, 0u) << size;
    CountedFree(block);
  }
}

TEST_F(KitMember, TheKitsMemoryIsCountedAndItsFailuresAreTheMembersRecords) {
  const int32_t before = g_UsedSize;
  caps::KitBuffer* buffer = nullptr;
  ASSERT_EQ(caps::KitBufferCreate(1000, &buffer), caps::CERR_OK);
  EXPECT_GE(g_UsedSize - before, 1000);
  caps::KitBufferDestroy(buffer);
  EXPECT_EQ(g_UsedSize, before);

  // A render's reduced picture comes from it too: an exception there ends the render.
  const albumtest::Bytes png = albumtest::QuartersPicture(caps::kFormatPng, 400, 300);
  std::unique_ptr<caps::KitSession> session;
  ASSERT_EQ(caps::KitSession::OpenMemory(png.data(), png.size(), caps::kFormatPng, nullptr, &session), caps::CERR_OK);
  SetCountedAllocFailure([](size_t size) -> bool {
    if (size >= 400 * 300) throw std::bad_alloc();
    return false;
  });
  albumtest::Bytes pixels(200 * 150 * 2);
  caps::KitPicture target;
  target.buffer = {static_cast<uint32_t>(pixels.size()), pixels.data()};
  target.width = 200;
  target.height = 150;
  target.stride = 400;
  target.format = caps::kColourRgb565Target;
  EXPECT_EQ(session->Render(target), caps::CERR_MEMORY);
  EXPECT_TRUE(m_log.HasRecord("elog " + std::to_string(400 * 300 * 3) + " .\\caps\\Session 795"));
  EXPECT_EQ(caps::KitBufferCreate(10, &buffer), caps::CERR_OK) << "small blocks still come";
  caps::KitBufferDestroy(buffer);
  SetCountedAllocFailure({});
  session.reset();
  EXPECT_EQ(g_UsedSize, before);
}

}  // namespace
