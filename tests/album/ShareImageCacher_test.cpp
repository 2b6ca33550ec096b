// Tests of storing and fetching thumbnails as checked entries: the round trip through the kit's
// JPEG, the checks a fetch makes on an entry, entries too large for a slot, and a cache that can't
// be opened.
#include "ShareImageCacher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "CacheFiles.h"
#include "InstalledLogger.h"
#include "Session.h"
#include "TestPictures.h"
#include "platform/files.h"
#include "support/TempDeviceRoot.h"

namespace {

using albumtest::Bytes;

// A request holding a width x height thumbnail of the four quarters.
void Fill(CacheRequest* request, int width, int height) {
  ASSERT_TRUE(request->m_Output.Create(width, height));
  // Create has chosen the stride, so the pattern is laid out with that stride and one copy moves
  // all the rows.
  const Bytes pixels = albumtest::QuartersRgb565(width, height, request->m_Output.m_Stride);
  std::memcpy(request->m_Output.m_pData, pixels.data(), pixels.size());
  request->m_Quality = 0;
  // These sizes differ from the thumbnail's own and from the source's, so a round trip that mixes
  // up the fields is noticed.
  request->m_Width = 512;
  request->m_Height = 512;
  request->m_SourceWidth = 2048;
  request->m_SourceHeight = 1536;
  request->m_OutputWidth = width;
  request->m_OutputHeight = height;
}

// An entry as the cacher writes it, with a header of our choosing.
Bytes Entry(uint32_t sign, uint32_t quality, uint32_t width, uint32_t height, uint32_t dataSize, uint32_t bytes,
            bool goodChecksum = true) {
  // The header is 40 bytes: nine 32-bit words, then their checksum at offset 36. The data after it
  // is filler and not a JPEG, which will do because a fetch doesn't decode it.
  Bytes entry(40 + bytes, 0x5A);
  const uint32_t words[9] = {sign, quality, width, height, 10, 10, 10, 10, dataSize};
  uint32_t sum = 0;
  // The sum wraps at 32 bits, as it does for a data size of 0xFFFFFFF0, so even that entry carries
  // a valid checksum and gets as far as the size check.
  for (uint32_t w : words) sum += w;
  if (!goodChecksum) ++sum;
  std::memcpy(entry.data(), words, sizeof words);
  std::memcpy(entry.data() + 36, &sum, 4);
  return entry;
}

class ShareImageCacherTest : public ::testing::Test {
 protected:
  albumtest::InstalledLogger log;  // holds a device root of its own: the test's root comes after
  t7test::TempDeviceRoot root;
  ShareImageCacher cacher;
};

TEST_F(ShareImageCacherTest, AStoredThumbnailComesBackAsItsJpegWithItsSizes) {
  CacheRequest stored;
  Fill(&stored, 64, 48);
  ASSERT_TRUE(cacher.SaveImageCache(u"\\DCIM\\a.jpg", 2, 1, &stored));
  EXPECT_TRUE(log.HasRecord("SaveImageCache \\DCIM\\a.jpg"));

  CacheRequest asked;
  // The fetch needs an entry of at least this size. The stored one is 512x512, which is enough,
  // and its sizes then replace these.
  asked.m_Width = 128;
  asked.m_Height = 128;
  ASSERT_TRUE(cacher.GetImageCache(u"\\DCIM\\a.jpg", 2, 1, &asked));
  EXPECT_EQ(asked.m_Quality, 0);
  EXPECT_EQ(asked.m_Width, 512);
  EXPECT_EQ(asked.m_Height, 512);
  EXPECT_EQ(asked.m_SourceWidth, 2048);
  EXPECT_EQ(asked.m_SourceHeight, 1536);
  EXPECT_EQ(asked.m_OutputWidth, 64);
  EXPECT_EQ(asked.m_OutputHeight, 48);
  ASSERT_NE(asked.m_pCached, nullptr);
  // Saving leaves the encoded JPEG in stored.m_pCached. Equal bytes show that the fetch hands back
  // the data alone, without the entry's header.
  EXPECT_EQ(Bytes(asked.m_pCached->data, asked.m_pCached->data + asked.m_pCached->size),
            Bytes(stored.m_pCached->data, stored.m_pCached->data + stored.m_pCached->size));

  // The JPEG opens as the thumbnail.
  Session session;
  Buffer jpeg;
  ASSERT_TRUE(jpeg.Allocate(asked.m_pCached->size));
  std::memcpy(jpeg.m_pData, asked.m_pCached->data, asked.m_pCached->size);
  ASSERT_TRUE(session.OpenBuffer(jpeg, caps::kFormatJpeg));
  EXPECT_EQ(session.m_Width, 64);
  EXPECT_EQ(session.m_Height, 48);
  Buffer pixels;
  ASSERT_TRUE(pixels.Create(64, 48));
  ASSERT_TRUE(session.Render({pixels.Kit(), 64, 48, pixels.m_Stride, caps::kColourRgb565Target}, nullptr));
  // The two samples lie in the red top left and the white bottom right quarter, with room for JPEG
  // loss.
  EXPECT_TRUE(albumtest::Near(albumtest::PixelAt(pixels.m_pData, pixels.m_Stride, 2, 2), albumtest::kRed, 24));
  EXPECT_TRUE(albumtest::Near(albumtest::PixelAt(pixels.m_pData, pixels.m_Stride, 61, 45), albumtest::kWhite, 24));

  EXPECT_FALSE(cacher.GetImageCache(u"\\DCIM\\b.jpg", 2, 1, &asked));
  EXPECT_TRUE(log.HasRecord("elog .\\ShareImageCacher 242"));
}

TEST_F(ShareImageCacherTest, AFetchRefusesEntriesThatDoNotServeTheRequest) {
  // The entries are pushed straight into the cache, which exists only once Init has opened it.
  ASSERT_TRUE(cacher.Init());
  // Each entry fails for one reason, often by the smallest step, such as a width of 127 against
  // the 128 asked for. With 0xFFFFFFF0, adding the 40 header bytes in 32 bits would wrap to 24 and
  // seem to fit. The last entry is shorter than a header and is reported for its size although its
  // sign is wrong too, so the length is checked before the header is read.
  struct Case {
    const char* why;
    Bytes entry;
  } cases[] = {
      {"Cache header sign is NG.", Entry(0x13579248, 0, 512, 512, 16, 16)},
      {"Cache header checksum is NG.", Entry(0x13579247, 0, 512, 512, 16, 16, false)},
      {"Cache quality is not good.", Entry(0x13579247, 1, 512, 512, 16, 16)},
      {"Cache size is smaller.", Entry(0x13579247, 0, 127, 512, 16, 16)},
      {"Cache size is smaller.", Entry(0x13579247, 0, 512, 100, 16, 16)},
      // The data size claims more than the entry holds.
      {"Cache data size is NG.", Entry(0x13579247, 0, 512, 512, 17, 16)},
      {"Cache data size is NG.", Entry(0x13579247, 0, 512, 512, 0xFFFFFFF0u, 16)},
      {"Cache data size is NG.", Bytes(20, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The key is the same each time, so the fetch must find the entry pushed last.
    ASSERT_TRUE(cacher.Cache()->Push(u"\\x.jpg", 2, 1, c.entry.data(), static_cast<uint32_t>(c.entry.size())));
    log.Clear();
    CacheRequest asked;
    asked.m_Width = 128;
    asked.m_Height = 128;
    EXPECT_FALSE(cacher.GetImageCache(u"\\x.jpg", 2, 1, &asked));
    EXPECT_TRUE(log.HasRecord(c.why));
    EXPECT_EQ(asked.m_pCached, nullptr);
  }
  // A well-formed entry of exactly its data passes.
  const Bytes good = Entry(0x13579247, 0, 512, 512, 16, 16);
  ASSERT_TRUE(cacher.Cache()->Push(u"\\x.jpg", 2, 1, good.data(), static_cast<uint32_t>(good.size())));
  // The sizes and quality stay at their defaults, which this entry must satisfy.
  CacheRequest asked;
  EXPECT_TRUE(cacher.GetImageCache(u"\\x.jpg", 2, 1, &asked));
  ASSERT_NE(asked.m_pCached, nullptr);
  // The entry is 56 bytes long, and 16 remain once the header is taken off.
  EXPECT_EQ(asked.m_pCached->size, 16u);
}

TEST_F(ShareImageCacherTest, AThumbnailWhoseJpegOverflowsTheSlotIsNotStored) {
  CacheRequest noise;
  ASSERT_TRUE(noise.m_Output.Create(512, 256));
  // The fixed seed gives the same bytes on each run. Noise compresses badly, which is what makes
  // the JPEG too large.
  std::mt19937 random(7);
  for (uint32_t i = 0; i < noise.m_Output.m_Size; ++i) noise.m_Output.m_pData[i] = static_cast<uint8_t>(random());
  noise.m_OutputWidth = 512;
  noise.m_OutputHeight = 256;
  EXPECT_FALSE(cacher.SaveImageCache(u"\\noise.jpg", 2, 1, &noise));
  EXPECT_TRUE(log.HasRecord("elog .\\ShareImageCacher 211"));
  // The picture is encoded before its size is checked, so the refused JPEG is still there to
  // measure.
  ASSERT_NE(noise.m_pCached, nullptr);
  // The header counts towards the slot's 0x12000 bytes, which is 73728, so the data itself can
  // have at most 73688.
  EXPECT_GT(noise.m_pCached->size + 40, 0x12000u);
}

TEST_F(ShareImageCacherTest, ACacheThatCantBeOpenedIsTriedAgainAtTheNextCall) {
  // A file where the cache's folder should be.
  root.Write("Application Data/Quenro/Quenro Album/Cache", "in the way");
  CacheRequest stored;
  Fill(&stored, 16, 16);
  EXPECT_FALSE(cacher.SaveImageCache(u"\\a.jpg", 2, 1, &stored));
  EXPECT_TRUE(log.HasRecord("elog .\\ShareImageCacher 100"));
  EXPECT_TRUE(log.HasRecord("ShareImageCacher invalid."));
  // A failed opening leaves no cache object behind, so the next call starts over.
  EXPECT_EQ(cacher.Cache(), nullptr);
  ASSERT_TRUE(platform::files::DeleteFile(u"\\Application Data\\Quenro\\Quenro Album\\Cache"));
  // The same cacher succeeds without a call to Init, because saving opens the cache when there is
  // none.
  EXPECT_TRUE(cacher.SaveImageCache(u"\\a.jpg", 2, 1, &stored));
  cacher.Release();
  EXPECT_EQ(cacher.Cache(), nullptr);
}

}  // namespace
