// Tests of the texture caches: the compressed-texture file cache (kept sizes, eviction of the least
// recently used file, whole-path identity) and the texture resource cache (one texture per path
// whatever its case, reloads, failures remembered until their file changes and within their bounds,
// the oldest forgotten first, a picture refused for memory loaded once memory allows, a failed
// file looked at once a frame, the frame's decode budget, garbage collection, persistent textures,
// and the atlas: only small pictures are placed in it, a page starts small and grows, a freed cell
// takes the next picture, an empty page goes, and the figures tell what it holds).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CountedDecodes.h"
#include "luart/limits.h"
#include "platform/files.h"
#include "platform/text.h"
#include "QtcFile.h"
#include "RenderTest.h"
#include "luart/faults.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/render/CompressedTextureCache.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/ResourceCache.h"
#include "TextureProbe.h"

namespace {

using t7test::QtcFile;
using tessel7::CompressedTextureCache;
using tessel7::ResourceCache;

// A QTC file of exactly `size` bytes (at least 32 + 2 x 4 x 4): one 5-6-5 level `width` texels
// wide, its data padded to fill the file.
std::vector<uint8_t> QtcOfSize(size_t size, int width) {
  std::vector<uint8_t> data = QtcFile::Solid16(width, 4, 0x07E0);
  data.resize(size - 32, 0);
  return QtcFile().Level(width, 4, 3, data).Bytes();
}

class TextureCachesTest : public t7test::RenderTest {
 protected:
  struct Result {
    bool ok;
    int width;
  };
  static Result LoadQtc(const std::u16string& path) {
    boost::shared_ptr<TextureResource> texture;
    int width = 0, height = 0;
    RectF coords;
    const bool ok = CompressedTextureCache::Instance().LoadTexture(path.c_str(), texture, width, height, coords);
    return {ok && texture, width};
  }
  static void Delete(const std::u16string& path) { ASSERT_TRUE(platform::files::DeleteFile(path)); }
};

TEST_F(TextureCachesTest, SmallQtcFilesStayInMemoryAndLargerOnesAreReadEachTime) {
  WriteFile("t/small.qtc", QtcOfSize(CompressedTextureCache::kMaxCachedFileSize, 16));
  WriteFile("t/large.qtc", QtcOfSize(CompressedTextureCache::kMaxCachedFileSize + 1, 16));
  EXPECT_TRUE(LoadQtc(u"\\t\\small.qtc").ok);
  EXPECT_TRUE(LoadQtc(u"\\t\\large.qtc").ok);
  EXPECT_EQ(CompressedTextureCache::kMaxCachedFileSize, CompressedTextureCache::Instance().TotalSize());
  Delete(u"\\t\\small.qtc");
  Delete(u"\\t\\large.qtc");
  EXPECT_TRUE(LoadQtc(u"\\t\\small.qtc").ok);
  EXPECT_FALSE(LoadQtc(u"\\t\\large.qtc").ok);
  EXPECT_FALSE(LoadQtc(u"\\t\\missing.qtc").ok);
}

TEST_F(TextureCachesTest, ReachingTwoMebibytesEvictsExactlyTheLeastRecentlyUsedFile) {
  // 136 files of 15,360 bytes stay under 2,097,152; the 137th reaches it.
  const size_t size = CompressedTextureCache::kMaxCachedFileSize;
  const int count = static_cast<int>(CompressedTextureCache::kEvictionTotal / size) + 1;
  ASSERT_EQ(137, count);
  auto path = [](int i) { return u"\\t\\f" + platform::Utf8ToUtf16(std::to_string(i)) + u".qtc"; };
  for (int i = 0; i < count; ++i) WriteFile("t/f" + std::to_string(i) + ".qtc", QtcOfSize(size, 16));
  for (int i = 0; i < count - 1; ++i) ASSERT_TRUE(LoadQtc(path(i)).ok);
  ASSERT_TRUE(LoadQtc(path(0)).ok);  // file 0 is used again: file 1 is now the least recent
  ASSERT_TRUE(LoadQtc(path(count - 1)).ok);
  EXPECT_EQ(size * (count - 1), CompressedTextureCache::Instance().TotalSize());

  for (int i = 0; i < count; ++i) Delete(path(i));
  EXPECT_FALSE(LoadQtc(path(1)).ok);
  EXPECT_TRUE(LoadQtc(path(0)).ok);
  for (int i = 2; i < count; ++i) EXPECT_TRUE(LoadQtc(path(i)).ok) << i;
}

TEST_F(TextureCachesTest, PathsWithTheSameHashKeepTheirOwnFiles) {
  // "Aa" and "B@" hash alike (65 x 33 + 97 = 66 x 33 + 64), and so do paths that differ only there.
  const std::u16string first = u"\\t\\Aa.qtc", second = u"\\t\\B@.qtc";
  ASSERT_EQ(NameHash(first), NameHash(second));
  WriteFile("t/Aa.qtc", QtcOfSize(64, 4));
  WriteFile("t/B@.qtc", QtcOfSize(64, 8));
  EXPECT_EQ(4, LoadQtc(first).width);
  EXPECT_EQ(8, LoadQtc(second).width);
  EXPECT_EQ(4, LoadQtc(first).width);
}

class ResourceCacheTest : public t7test::RenderTest {
 protected:
  ~ResourceCacheTest() override { luart::SetMemoryLimit(m_limit); }
  void SetUp() override {
    for (const char* name : {"a", "b", "c"}) {
      FIBITMAP* picture = Picture24(8, 8, [](int, int) { return 0x00FF00u; });
      WriteFile(std::string("t/") + name + ".png", Encode(picture, FIF_PNG));
    }
  }
  static boost::shared_ptr<TextureResource> Get(const char16_t* path) {
    boost::shared_ptr<TextureResource> texture;
    if (!ResourceCache::Instance().GetTexture(path, texture)) texture.reset();
    return texture;
  }
  static void Delete(const char16_t* path) { ASSERT_TRUE(platform::files::DeleteFile(path)); }

  const size_t m_limit = luart::MemoryLimit();
};

TEST_F(ResourceCacheTest, OnePathGivesOneTextureWhateverItsCase) {
  boost::shared_ptr<TextureResource> first = Get(u"\\t\\a.png");
  ASSERT_TRUE(first);
  Delete(u"\\t\\a.png");
  EXPECT_EQ(first, Get(u"\\T\\A.PNG"));
  EXPECT_EQ(first, Get(u"\\t\\A.png"));
  EXPECT_EQ(255, t7test::TextureProbe::Read(first->GetName(), 1, 1)[0].g);
  EXPECT_FALSE(Get(u"\\t\\missing.png"));
}

TEST_F(ResourceCacheTest, ATextureNobodyHoldsIsLoadedAgain) {
  boost::shared_ptr<TextureResource> first = Get(u"\\t\\a.png");
  ASSERT_TRUE(first);
  const uint32_t name = first->GetName();
  first.reset();  // its name waits in the deletion queue, so GL can't hand it out again yet
  boost::shared_ptr<TextureResource> again = Get(u"\\t\\a.png");
  ASSERT_TRUE(again);
  EXPECT_NE(name, again->GetName());
  Delete(u"\\t\\a.png");
  again.reset();
  EXPECT_FALSE(Get(u"\\t\\a.png"));
}

TEST_F(ResourceCacheTest, AFailedFileIsLoadedAgainOnlyOnceItHasChanged) {
  using Outcome = ResourceCache::Outcome;
  auto find = [](const char16_t* path) {
    boost::shared_ptr<TextureResource> texture;
    return ResourceCache::Instance().FindTexture(path, texture);
  };
  EXPECT_EQ(Outcome::Failed, find(u"\\t\\thumb.png"));  // missing
  EXPECT_EQ(Outcome::StillFailing, find(u"\\T\\THUMB.PNG"));
  WriteFile("t/thumb.png", {0x89, 'P', 'N', 'G'});  // written part way
  EXPECT_EQ(Outcome::Failed, find(u"\\t\\thumb.png"));
  EXPECT_EQ(Outcome::StillFailing, find(u"\\t\\thumb.png"));
  WriteFile("t/thumb.png", Encode(Picture24(8, 8, [](int, int) { return 0x0000FFu; }), FIF_PNG));
  EXPECT_EQ(Outcome::Texture, find(u"\\t\\thumb.png"));
}

// A script can ask for ever new missing pictures, with long names: the cache remembers the latest
// failures, so many paths and so many units of path in all, and forgets the oldest, which are read
// again when asked for. What such asking takes stays bounded.
TEST_F(ResourceCacheTest, FailuresAreRememberedWithinBoundsTheOldestForgottenFirst) {
  using Outcome = ResourceCache::Outcome;
  const auto find = [](const std::u16string& path) {
    boost::shared_ptr<TextureResource> texture;
    return ResourceCache::Instance().FindTexture(path.c_str(), texture);
  };
  const auto missing = [](size_t n, size_t length) {
    return u"\\m" + platform::Utf8ToUtf16(std::to_string(n)) + std::u16string(length, u'q');
  };
  constexpr size_t kMost = ResourceCache::kFailuresKept;
  for (size_t n = 0; n <= kMost; ++n) ASSERT_EQ(Outcome::Failed, find(missing(n, 0))) << n;
  EXPECT_EQ(ResourceCache::Instance().GetFigures().failures, kMost);
  EXPECT_EQ(Outcome::StillFailing, find(missing(kMost, 0)));
  EXPECT_EQ(Outcome::StillFailing, find(missing(1, 0)));
  EXPECT_EQ(Outcome::Failed, find(missing(0, 0))) << "the oldest was forgotten";

  constexpr size_t kLong = 60000;
  for (size_t n = 0; n < 40; ++n) ASSERT_EQ(Outcome::Failed, find(missing(n, kLong))) << n;
  EXPECT_LE(ResourceCache::Instance().GetFigures().failures, ResourceCache::kFailureUnitsKept / kLong);
  EXPECT_EQ(Outcome::StillFailing, find(missing(39, kLong)));
  EXPECT_EQ(Outcome::Failed, find(missing(0, kLong))) << "the oldest was forgotten";

  if (!t7test::kMeasuresMemory) return;
  const long growth = t7test::PeakGrowthKib([&] {
    for (size_t n = 1000; n < 1300; ++n) find(missing(n, kLong));
  });
  ASSERT_GE(growth, 0);
  EXPECT_LT(growth, 16 * 1024) << "KiB for 300 failed paths of 120 KB";
}

// A picture the memory ceiling refused is no broken file: while memory allows no more it fails
// again without a look at its file, and it loads once memory allows (a bitmap refused, and a
// compressed texture's level refused).
TEST_F(ResourceCacheTest, APictureRefusedForMemoryLoadsOnceMemoryAllows) {
  using Outcome = ResourceCache::Outcome;
  WriteFile("t/packed.qtc", t7test::QtcFile().Level(16, 4, 3, t7test::QtcFile::Solid16(16, 4, 0x07E0)).Bytes());
  ResourceCache& cache = ResourceCache::Instance();
  for (const char16_t* path : {u"\\t\\a.png", u"\\t\\packed.qtc"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(path));
    boost::shared_ptr<TextureResource> texture;
    luart::SetMemoryLimit(luart::MemoryInUse());
    EXPECT_EQ(Outcome::Failed, cache.FindTexture(path, texture));
    const uint64_t looks = cache.GetFigures().fileLooks;
    EXPECT_EQ(Outcome::StillFailing, cache.FindTexture(path, texture));
    EXPECT_EQ(looks, cache.GetFigures().fileLooks) << "memory, not the file, decides";
    luart::SetMemoryLimit(m_limit);
    EXPECT_EQ(Outcome::Texture, cache.FindTexture(path, texture));
    EXPECT_TRUE(texture);
  }
}

// However many sprites name a missing picture, drawing looks at its file once a frame; a script's
// ask looks each time; a file that came is loaded at the next frame.
TEST_F(ResourceCacheTest, DrawingLooksAtAFailedPicturesFileOnceAFrame) {
  using Outcome = ResourceCache::Outcome;
  ResourceCache& cache = ResourceCache::Instance();
  boost::shared_ptr<TextureResource> texture;
  const auto ask = [&](ResourceCache::Asking asking) {
    return cache.FindTexture(u"\\t\\gone.png", texture, ResourceCache::Placement::OwnTexture, asking);
  };
  for (int frame = 0; frame < 3; ++frame) {
    cache.BeginFrame();
    const uint64_t looks = cache.GetFigures().fileLooks;
    for (int sprite = 0; sprite < 100; ++sprite) ask(ResourceCache::Asking::ForFrame);
    EXPECT_EQ(looks + 1, cache.GetFigures().fileLooks) << frame;
  }
  const uint64_t looks = cache.GetFigures().fileLooks;
  EXPECT_EQ(Outcome::StillFailing, ask(ResourceCache::Asking::Now));
  EXPECT_EQ(Outcome::StillFailing, ask(ResourceCache::Asking::Now));
  EXPECT_EQ(looks + 2, cache.GetFigures().fileLooks);
  WriteFile("t/gone.png", Encode(Picture24(8, 8, [](int, int) { return 0x0000FFu; }), FIF_PNG));
  EXPECT_EQ(Outcome::StillFailing, ask(ResourceCache::Asking::ForFrame)) << "looked at in this frame already";
  cache.BeginFrame();
  EXPECT_EQ(Outcome::Texture, ask(ResourceCache::Asking::ForFrame));
}

// Once a frame's loads have taken its decode budget, drawing's asks wait, and nothing is read for
// them, until a later frame; every picture comes, the frame's first loads first. A script's ask is
// answered at once, and its load counts in the frame's budget.
TEST_F(ResourceCacheTest, PicturesPastAFramesDecodeBudgetWaitForTheNextFrames) {
  using Outcome = ResourceCache::Outcome;
  constexpr int kPictures = 10;
  const auto path = [](int i) { return u"\\t\\p" + platform::Utf8ToUtf16(std::to_string(i)) + u".png"; };
  const auto green = [] { return Encode(Picture24(8, 8, [](int, int) { return 0x00FF00u; }), FIF_PNG); };
  for (int i = 0; i < kPictures; ++i) WriteFile("t/p" + std::to_string(i) + ".png", green());
  WriteFile("t/d.png", green());
  // A budget of three loads: the frame's first three start, the fourth waits.
  constexpr int kEachFrame = 3;
  t7test::CountedDecodes reads(path(0), kEachFrame);
  ResourceCache& cache = ResourceCache::Instance();
  std::vector<boost::shared_ptr<TextureResource>> held(kPictures);
  int frames = 0;
  for (int arrived = 0; arrived < kPictures; ++frames) {
    ASSERT_LT(frames, kPictures);
    cache.BeginFrame();
    const int readsBefore = reads.Reads();
    int loaded = 0;
    for (int i = 0; i < kPictures; ++i) {
      if (held[i]) continue;
      const Outcome outcome = cache.FindTexture(path(i).c_str(), held[i], ResourceCache::Placement::Atlas,
                                                ResourceCache::Asking::ForFrame);
      if (outcome == Outcome::Texture) {
        EXPECT_EQ(arrived + loaded, i) << "in the order asked";
        ++loaded;
      } else {
        EXPECT_EQ(Outcome::Waiting, outcome) << i;
      }
    }
    EXPECT_EQ(std::min(kEachFrame, kPictures - arrived), loaded) << frames;
    EXPECT_EQ(loaded, reads.Reads() - readsBefore) << "a picture that waits is not read";
    arrived += loaded;
  }
  EXPECT_EQ((kPictures + kEachFrame - 1) / kEachFrame, frames);

  cache.BeginFrame();
  boost::shared_ptr<TextureResource> texture;
  for (const char16_t* asked : {u"\\t\\a.png", u"\\t\\b.png", u"\\t\\c.png"})
    EXPECT_EQ(Outcome::Texture, cache.FindTexture(asked, texture));
  EXPECT_EQ(Outcome::Waiting, cache.FindTexture(u"\\t\\d.png", texture, ResourceCache::Placement::OwnTexture,
                                                ResourceCache::Asking::ForFrame));
  EXPECT_EQ(Outcome::Texture, cache.FindTexture(u"\\t\\d.png", texture));
}

// The budget counts what each load works through, not how many loads there are: with the player's
// own budget, a picture whose decode alone is over it (3000 x 3000 pixels of 24 bits, 27 MB) comes
// alone in its frame, and what is asked for after it waits, small pictures too; the two of 8 x 8
// come together in the frame after the last large one.
TEST_F(ResourceCacheTest, PicturesOverTheDecodeBudgetComeOneAFrame) {
  using Outcome = ResourceCache::Outcome;
  for (const char* name : {"t/big0.png", "t/big1.png"})
    WriteFile(name, Encode(Picture24(3000, 3000, [](int x, int y) { return uint32_t(x * 7 + y) & 0xFFu; }), FIF_PNG));
  ResourceCache::SetDecodeBudget(ResourceCache::kDecodeBudget);
  ResourceCache& cache = ResourceCache::Instance();
  const std::vector<std::u16string> asked = {u"\\t\\big0.png", u"\\t\\big1.png", u"\\t\\a.png", u"\\t\\b.png"};
  const std::vector<std::vector<Outcome>> frames = {
      {Outcome::Texture, Outcome::Waiting, Outcome::Waiting, Outcome::Waiting},
      {Outcome::Texture, Outcome::Texture, Outcome::Waiting, Outcome::Waiting},
      {Outcome::Texture, Outcome::Texture, Outcome::Texture, Outcome::Texture},
  };
  std::vector<boost::shared_ptr<TextureResource>> held(asked.size());
  for (size_t frame = 0; frame < frames.size(); ++frame) {
    cache.BeginFrame();
    for (size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(frames[frame][i], cache.FindTexture(asked[i].c_str(), held[i], ResourceCache::Placement::Atlas,
                                                    ResourceCache::Asking::ForFrame))
          << "frame " << frame << ", picture " << i;
    }
  }
  ResourceCache::SetDecodeBudget(0);
}

TEST_F(ResourceCacheTest, GarbageCollectionKeepsHeldAndPersistentTexturesUntilDestroy) {
  boost::shared_ptr<TextureResource> held = Get(u"\\t\\a.png");
  ASSERT_TRUE(held);
  ASSERT_TRUE(ResourceCache::Instance().AddPersistentTexture(u"\\t\\b.png"));
  ASSERT_TRUE(Get(u"\\t\\c.png"));  // released at once
  for (const char16_t* path : {u"\\t\\a.png", u"\\t\\b.png", u"\\t\\c.png"}) Delete(path);

  ResourceCache::Instance().GarbageCollect();
  EXPECT_EQ(held, Get(u"\\t\\a.png"));
  boost::shared_ptr<TextureResource> persistent = Get(u"\\t\\b.png");
  EXPECT_TRUE(persistent);
  EXPECT_FALSE(Get(u"\\t\\c.png"));
  EXPECT_FALSE(ResourceCache::Instance().AddPersistentTexture(u"\\t\\c.png"));

  // Destroying the cache releases its persistent reference; a new cache knows nothing.
  const uint32_t persistentName = persistent->GetName();
  persistent.reset();
  ResourceCache::Destroy();
  EXPECT_FALSE(Get(u"\\t\\b.png"));
  EXPECT_FALSE(Get(u"\\t\\a.png"));
  EXPECT_EQ(1u, std::count(tessel7::Movie::g_FreeTexture.begin(), tessel7::Movie::g_FreeTexture.end(), persistentName));
}

TEST_F(ResourceCacheTest, TheAtlasTakesSmallPicturesReusesFreedCellsAndFreesEmptyPages) {
  // A page starts as small as its first picture allows (512 x 512 texels: a cell of 258 under the
  // white block) and grows, to 1024 x 1024 at most: nine pictures of 256 x 256 texels, three shelves
  // of three cells under the white block.
  for (int i = 0; i < 10; ++i) {
    FIBITMAP* picture = Picture24(256, 256, [i](int x, int y) { return uint32_t(i * 20 << 16 | x << 8 | y); });
    WriteFile("t/p" + std::to_string(i) + ".png", Encode(picture, FIF_PNG));
  }
  WriteFile("t/wide.png", Encode(Picture24(512, 8, [](int, int) { return 0x0000FFu; }), FIF_PNG));
  WriteFile("t/packed.qtc", t7test::QtcFile().Level(16, 4, 3, t7test::QtcFile::Solid16(16, 4, 0x07E0)).Bytes());
  ResourceCache& cache = ResourceCache::Instance();
  auto place = [&cache](const std::string& name) {
    boost::shared_ptr<TextureResource> texture;
    const std::u16string path = u"\\t\\" + platform::Utf8ToUtf16(name);
    EXPECT_TRUE(cache.GetTexture(path.c_str(), texture, ResourceCache::Placement::Atlas)) << name;
    return texture;
  };

  std::vector<boost::shared_ptr<TextureResource>> pictures;
  pictures.push_back(place("p0.png"));
  EXPECT_EQ(512u * 512 * 2, cache.GetFigures().atlasBytes);
  for (int i = 1; i < 10; ++i) pictures.push_back(place("p" + std::to_string(i) + ".png"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(pictures[i] && pictures[i]->GetAtlasCell() != nullptr) << i;
  const uint32_t page = pictures[0]->GetName();
  for (int i = 1; i < 9; ++i) EXPECT_EQ(page, pictures[i]->GetName()) << i;
  EXPECT_NE(page, pictures[9]->GetName()) << "the tenth starts a page";
  EXPECT_EQ(pictures[0], place("P0.PNG"));
  ResourceCache::Figures figures = cache.GetFigures();
  EXPECT_EQ(2u, figures.atlasPages);
  EXPECT_EQ(10u, figures.atlasPictures);
  EXPECT_EQ((1024u * 1024 + 512 * 512) * 2, figures.atlasBytes) << "the second page as small as its picture allows";

  // The second page goes with its picture, and a freed cell of the first takes the next one.
  const uint32_t secondPage = pictures[9]->GetName();
  pictures[9].reset();
  pictures[4].reset();
  EXPECT_EQ(1u, std::count(tessel7::Movie::g_FreeTexture.begin(), tessel7::Movie::g_FreeTexture.end(), secondPage));
  EXPECT_EQ(1u, cache.GetFigures().atlasPages);
  EXPECT_EQ(8u, cache.GetFigures().atlasPictures);
  pictures[9] = place("p9.png");
  EXPECT_EQ(page, pictures[9]->GetName());
  EXPECT_EQ(9u, cache.GetFigures().atlasPictures);

  // Larger pictures and compressed textures keep textures of their own, as does a path asked for
  // its own texture, or any picture while batching is off.
  for (const char* own : {"wide.png", "packed.qtc"}) {
    const boost::shared_ptr<TextureResource> texture = place(own);
    ASSERT_TRUE(texture) << own;
    EXPECT_EQ(nullptr, texture->GetAtlasCell()) << own;
  }
  const boost::shared_ptr<TextureResource> own = Get(u"\\t\\p0.png");
  ASSERT_TRUE(own);
  EXPECT_EQ(nullptr, own->GetAtlasCell());
  EXPECT_NE(page, own->GetName());
  tessel7::QuadBatch::SetEnabled(false);
  const boost::shared_ptr<TextureResource> unbatched = place("p1.png");
  tessel7::QuadBatch::SetEnabled(true);
  EXPECT_EQ(own, Get(u"\\t\\p0.png"));
  ASSERT_TRUE(unbatched);
  EXPECT_EQ(nullptr, unbatched->GetAtlasCell());

  pictures.clear();
  figures = cache.GetFigures();
  EXPECT_EQ(0u, figures.atlasPages);
  EXPECT_EQ(0u, figures.atlasBytes);
  EXPECT_EQ(1u, std::count(tessel7::Movie::g_FreeTexture.begin(), tessel7::Movie::g_FreeTexture.end(), page));
}

// A picture's atlas cell is given back by its texture's destruction, so the giving back asks the heap
// for nothing: its room was made as the cell was reserved. Cells of three heights and five widths,
// given back every other one (each freed span lying between cells still taken), then the rest, each
// with the process's next request of the heap failing.
TEST_F(ResourceCacheTest, GivingBackAtlasCellsAsksTheHeapForNothing) {
  ResourceCache& cache = ResourceCache::Instance();
  std::vector<boost::shared_ptr<TextureResource>> pictures;
  for (int i = 0; i < 45; ++i) {
    const std::string name = "t/s" + std::to_string(i) + ".png";
    WriteFile(name, Encode(Picture24(4 + i % 5, 4 + 4 * (i % 3), [i](int, int) { return uint32_t(i * 5); }), FIF_PNG));
    boost::shared_ptr<TextureResource> texture;
    const std::u16string path = u"\\" + platform::Utf8ToUtf16(name);
    ASSERT_TRUE(cache.GetTexture(path.c_str(), texture, ResourceCache::Placement::Atlas)) << name;
    ASSERT_NE(nullptr, texture->GetAtlasCell()) << name;
    pictures.push_back(texture);
  }
  EXPECT_EQ(45u, cache.GetFigures().atlasPictures);
  const auto giveBack = [&pictures](size_t i) {
    luart::FailCountedRequest(1);
    pictures[i].reset();
    const bool asked = !luart::CountedFailurePending();
    luart::FailCountedRequest(0);
    return asked;
  };
  for (size_t i = 1; i < pictures.size(); i += 2) EXPECT_FALSE(giveBack(i)) << i;
  EXPECT_EQ(23u, cache.GetFigures().atlasPictures);
  for (size_t i = 0; i < pictures.size(); i += 2) EXPECT_FALSE(giveBack(i)) << i;
  EXPECT_EQ(0u, cache.GetFigures().atlasPictures);
  EXPECT_EQ(0u, cache.GetFigures().atlasPages);
}

}  // namespace
