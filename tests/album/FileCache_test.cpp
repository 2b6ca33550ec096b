// Tests of the thumbnail cache's files in one process: the key, the files made on first open, store
// and fetch, the size limit, eviction of the least recently used slot, times within one
// millisecond, the sentinel with and without a live holder, an index that can't be trusted or that
// another process cuts short, cache files that are hard links to files elsewhere, a content file
// without its verify code, torn slots, and two threads sharing the content file.
#include "FileCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "CacheFiles.h"
#include "InstalledLogger.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/ScopedVirtualClock.h"
#include "support/TempDeviceRoot.h"

namespace {

using albumtest::EntryBytes;
using albumtest::Fetch;
using albumtest::OpenCache;
using albumtest::Store;
namespace files = platform::files;

std::u16string PathOf(int i) { return platform::Utf8ToUtf16("\\p" + std::to_string(i) + ".jpg"); }

class FileCacheTest : public ::testing::Test {
 protected:
  std::string Host(const char* file) const { return root.HostFolder() + "/" + file; }
  // Overwrites bytes of a cache file at an offset.
  void Patch(const char* file, size_t offset, const void* data, size_t size) const {
    std::fstream out(Host(file), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  albumtest::InstalledLogger log;  // holds a device root of its own: the test's root comes after
  t7test::TempDeviceRoot root;
};

TEST(FileCacheKey, MadeOfTheTimeThePathsHashAndItsShape) {
  EXPECT_EQ(FileCache::MakeCacheKey(u"\\a", 2, 1), u"000000010000000200000B85020100BD");
  EXPECT_NE(FileCache::MakeCacheKey(u"\\a", 3, 1), FileCache::MakeCacheKey(u"\\a", 2, 1));
  EXPECT_NE(FileCache::MakeCacheKey(u"\\b", 2, 1), FileCache::MakeCacheKey(u"\\a", 2, 1));
}

TEST_F(FileCacheTest, TheFirstOpenMakesTheFilesAndAnEntryComesBackAsStored) {
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(std::filesystem::file_size(Host(albumtest::kIndexFile)), cacheindex::kIndexSize);
  EXPECT_TRUE(std::filesystem::exists(Host(albumtest::kSentinelFile)));
  for (const char* file : {albumtest::kIndexFile, albumtest::kSentinelFile, albumtest::kContentFile})
    EXPECT_EQ(std::filesystem::status(Host(file)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << file << ": the user's private data";
  EXPECT_EQ(root.Read(albumtest::kContentFile).substr(0, 4), std::string("\x07\x10\x09\x20", 4));
  const albumtest::IndexFile index(root.HostFolder());
  EXPECT_EQ(index.Header().slotSize, 0x12000u);
  EXPECT_EQ(index.Header().maxFileCount, 94u);
  EXPECT_EQ(index.Header().fileCount, 0u);

  const auto entry = EntryBytes(1, 300);
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", entry));
  EXPECT_EQ(Fetch(*cache, u"\\a.jpg"), entry);
  EXPECT_TRUE(log.HasRecord("FileCache::Push() ---> Write Cache - \\a.jpg, Index : 0"));
  // A buffer given by the caller must have the entry's size.
  std::vector<uint8_t> mine(299);
  uint8_t* buffer = mine.data();
  uint32_t size = 299;
  EXPECT_FALSE(cache->GetCacheDirect(u"\\a.jpg", 2, 1, &buffer, &size));
  EXPECT_TRUE(log.HasRecord("FileCache - GetCacheDirect : Buffer size and Cache Size different !"));
  mine.resize(300);
  buffer = mine.data();
  size = 300;
  ASSERT_TRUE(cache->GetCacheDirect(u"\\a.jpg", 2, 1, &buffer, &size));
  EXPECT_EQ(mine, entry);
  // Another time of the same file is another key.
  uint8_t* none = nullptr;
  size = 0;
  EXPECT_FALSE(cache->GetCacheDirect(u"\\a.jpg", 3, 1, &none, &size));
  EXPECT_TRUE(log.HasRecord("FileCacheManager - CheckVersion0() : File not found in FileTable !"));
  EXPECT_TRUE(log.HasRecord("FileCache - GetCacheDirect : \\a.jpg CheckVersion() NG !"));

  // A second store of the key rewrites its slot.
  const auto second = EntryBytes(2, 500);
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", second));
  EXPECT_EQ(Fetch(*cache, u"\\a.jpg"), second);
  EXPECT_EQ(albumtest::IndexFile(root.HostFolder()).Header().fileCount, 1u);

  cache.reset();
  EXPECT_FALSE(std::filesystem::exists(Host(albumtest::kSentinelFile)));
  cache = OpenCache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(Fetch(*cache, u"\\a.jpg"), second);
  EXPECT_FALSE(log.HasRecord("Abnormal closed. Re-construct file cache"));
}

TEST_F(FileCacheTest, EntriesUpToTheSlotSizeAreStored) {
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(Store(*cache, u"\\full.jpg", EntryBytes(3, 0x12000)));
  EXPECT_EQ(Fetch(*cache, u"\\full.jpg"), EntryBytes(3, 0x12000));
  EXPECT_FALSE(Store(*cache, u"\\over.jpg", EntryBytes(4, 0x12001)));
  EXPECT_FALSE(cache->Push(u"\\null.jpg", 2, 1, nullptr, 10));
}

TEST_F(FileCacheTest, The95thStoreTakesTheSlotOfTheLeastRecentlyUsed) {
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  for (int i = 0; i < 94; ++i) ASSERT_TRUE(Store(*cache, PathOf(i), EntryBytes(i, 64)));
  // Fetching the oldest makes it the newest: the second stored is now the least recently used.
  EXPECT_EQ(Fetch(*cache, PathOf(0)), EntryBytes(0, 64));
  log.Clear();
  ASSERT_TRUE(Store(*cache, PathOf(94), EntryBytes(94, 64)));
  EXPECT_TRUE(log.HasRecord("FileCache::Push() ---> Write Cache - \\p94.jpg, Index : 1"));
  EXPECT_TRUE(Fetch(*cache, PathOf(1)).empty());
  for (int i : {0, 2, 50, 93, 94}) EXPECT_EQ(Fetch(*cache, PathOf(i)), EntryBytes(i, 64)) << i;
  EXPECT_EQ(albumtest::IndexFile(root.HostFolder()).Header().fileCount, 94u);
  // And again: the third stored goes next.
  ASSERT_TRUE(Store(*cache, PathOf(95), EntryBytes(95, 64)));
  EXPECT_TRUE(log.HasRecord("FileCache::Push() ---> Write Cache - \\p95.jpg, Index : 3"));
  EXPECT_TRUE(Fetch(*cache, PathOf(3)).empty());
}

TEST_F(FileCacheTest, OperationsWithinOneMillisecondGetLaterTimes) {
  t7test::ScopedVirtualClock clock;  // the calendar stands still
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", EntryBytes(1, 64)));
  ASSERT_TRUE(Store(*cache, u"\\b.jpg", EntryBytes(2, 64)));
  ASSERT_FALSE(Fetch(*cache, u"\\a.jpg").empty());
  const albumtest::IndexFile index(root.HostFolder());
  const platform::LocalTime now = platform::GetSystemTime();
  // Newest first: the fetch of a, the store of b, then a's store, one millisecond apart.
  EXPECT_EQ(index.Time(0).fileIndex, 0u);
  EXPECT_EQ(index.Time(1).fileIndex, 1u);
  EXPECT_EQ(index.Time(0).time.milliseconds, now.milliseconds + 3);
  EXPECT_EQ(index.Time(1).time.milliseconds, now.milliseconds + 2);
  EXPECT_EQ(index.Header().stamp.milliseconds, now.milliseconds + 3);
  EXPECT_EQ(index.Time(0).time.second, now.second);
}

TEST_F(FileCacheTest, ASentinelThatNobodyHoldsRebuildsTheCache) {
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", EntryBytes(1, 64)));
  cache.reset();
  root.Write(albumtest::kSentinelFile, "");  // left behind by a process that did not close
  cache = OpenCache();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(log.HasRecord("Abnormal closed. Re-construct file cache"));
  EXPECT_TRUE(Fetch(*cache, u"\\a.jpg").empty());
  EXPECT_EQ(albumtest::IndexFile(root.HostFolder()).Header().fileCount, 0u);
}

TEST_F(FileCacheTest, ASentinelHeldByAnotherOpenerIsNotAnAbnormalClose) {
  // A second open file of the sentinel locks as another process would.
  auto first = OpenCache();
  ASSERT_TRUE(first);
  ASSERT_TRUE(Store(*first, u"\\a.jpg", EntryBytes(1, 64)));
  auto second = OpenCache();
  ASSERT_TRUE(second);
  EXPECT_FALSE(log.HasRecord("Abnormal closed. Re-construct file cache"));
  EXPECT_EQ(Fetch(*second, u"\\a.jpg"), EntryBytes(1, 64));
  // The first to close leaves the sentinel to the other; the last one takes it away.
  first.reset();
  EXPECT_TRUE(std::filesystem::exists(Host(albumtest::kSentinelFile)));
  EXPECT_EQ(Fetch(*second, u"\\a.jpg"), EntryBytes(1, 64));
  second.reset();
  EXPECT_FALSE(std::filesystem::exists(Host(albumtest::kSentinelFile)));
}

TEST_F(FileCacheTest, AnIndexThatCantBeTrustedIsBuiltAfresh) {
  using namespace cacheindex;
  const uint32_t count500 = 500, index200 = 200, bigSize = 0x20000;
  const std::vector<char16_t> unterminated(kKeyLength, u'7');
  struct Corruption {
    const char* what;
    size_t offset;
    const void* data;
    size_t size;
  } corruptions[] = {
      {"file count 500", 8, &count500, 4},
      {"key record pointing at slot 200", kKeyTableOffset + offsetof(KeyRecord, fileIndex), &index200, 4},
      {"time record pointing at slot 200", kTimeTableOffset + offsetof(TimeRecord, fileIndex), &index200, 4},
      {"entry larger than a slot", kFileTableOffset + offsetof(FileRecord, size), &bigSize, 4},
      {"key without its end", kKeyTableOffset, unterminated.data(), unterminated.size() * 2},
      {"keys out of order", kKeyTableOffset + sizeof(KeyRecord), u"0", 4},
  };
  for (const Corruption& c : corruptions) {
    SCOPED_TRACE(c.what);
    files::DeleteFile(albumtest::kIndexPath);
    files::DeleteFile(albumtest::kContentPath);
    auto cache = OpenCache();
    ASSERT_TRUE(cache);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Store(*cache, PathOf(i), EntryBytes(i, 64)));
    cache.reset();
    Patch(albumtest::kIndexFile, c.offset, c.data, c.size);
    log.Clear();
    cache = OpenCache();
    ASSERT_TRUE(cache);
    EXPECT_TRUE(log.HasRecord("[QuenroAlbum] Cache index damaged. Re-construct index.\n"));
    EXPECT_EQ(albumtest::IndexFile(root.HostFolder()).Header().fileCount, 0u);
    EXPECT_TRUE(Fetch(*cache, PathOf(1)).empty());
    ASSERT_TRUE(Store(*cache, PathOf(7), EntryBytes(7, 64)));
    EXPECT_EQ(Fetch(*cache, PathOf(7)), EntryBytes(7, 64));
  }
}

TEST_F(FileCacheTest, AnIndexCutShortByAnotherProcessIsBuiltAfreshWithoutASignal) {
  // Another thread stands in for the other process: it cuts the index while the cache has it mapped,
  // between operations or in the middle of a fetch (after its slot is read).
  struct Cut {
    const char* when;
    off_t to;
    bool duringFetch;
  };
  for (const Cut c : {Cut{"to nothing between operations", 0, false}, Cut{"to a page between operations", 4096, false},
                      Cut{"to nothing during a fetch", 0, true}}) {
    SCOPED_TRACE(c.when);
    auto cache = OpenCache();
    ASSERT_TRUE(cache);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Store(*cache, PathOf(i), EntryBytes(i, 64)));
    const auto cut = [&] {
      std::thread([&] { EXPECT_EQ(::truncate(Host(albumtest::kIndexFile).c_str(), c.to), 0); }).join();
    };
    log.Clear();
    if (c.duringFetch) {
      FileCache::SetPauseHook([&](FileCache::Pause where) {
        if (where == FileCache::Pause::AfterSlotRead) cut();
      });
    } else {
      cut();
    }
    EXPECT_TRUE(Fetch(*cache, PathOf(1)).empty());
    FileCache::SetPauseHook({});
    EXPECT_TRUE(log.HasRecord("[QuenroAlbum] Cache index cut short. Re-construct index.\n"));
    EXPECT_EQ(std::filesystem::file_size(Host(albumtest::kIndexFile)), cacheindex::kIndexSize);
    EXPECT_EQ(albumtest::IndexFile(root.HostFolder()).Header().fileCount, 0u);
    ASSERT_TRUE(Store(*cache, PathOf(7), EntryBytes(7, 64)));
    EXPECT_EQ(Fetch(*cache, PathOf(7)), EntryBytes(7, 64));
    // Another opener finds the index built, not cut.
    auto other = OpenCache();
    ASSERT_TRUE(other);
    EXPECT_EQ(Fetch(*other, PathOf(7)), EntryBytes(7, 64));
  }
}

TEST_F(FileCacheTest, CacheFilesLinkedToFilesElsewhereAreReplacedAndThoseFilesKept) {
  // Hard links in the cache's folder, named as the index and the content file, to files outside the
  // device root: the cache is made in files of its own.
  files::CreateDirectories(u"\\Application Data\\Quenro\\Quenro Album\\Cache");
  const std::string outside = root.HostFolder() + ".outside";
  std::filesystem::create_directory(outside);
  std::ofstream(outside + "/index");
  std::ofstream(outside + "/content") << "elsewhere";
  std::filesystem::create_hard_link(outside + "/index", Host(albumtest::kIndexFile));
  std::filesystem::create_hard_link(outside + "/content", Host(albumtest::kContentFile));
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(Store(*cache, PathOf(1), EntryBytes(1, 64)));
  EXPECT_EQ(Fetch(*cache, PathOf(1)), EntryBytes(1, 64));
  EXPECT_EQ(std::filesystem::file_size(outside + "/index"), 0u);
  std::ifstream content(outside + "/content");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(content), {}), "elsewhere");
  for (const char* file : {albumtest::kIndexFile, albumtest::kContentFile})
    EXPECT_EQ(std::filesystem::hard_link_count(Host(file)), 1u) << file;
  std::filesystem::remove_all(outside);
}

TEST_F(FileCacheTest, AnIndexOfAnotherSlotSizeIsReplacedByANewCache) {
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", EntryBytes(1, 64)));
  cache.reset();
  const uint32_t otherSlotSize = 0x10000;
  Patch(albumtest::kIndexFile, 0, &otherSlotSize, 4);
  cache = OpenCache();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(log.HasRecord("[QuenroAlbum] Different SoltSize 73728 ,Record SoltSize 65536.\n"));
  EXPECT_EQ(albumtest::IndexFile(root.HostFolder()).Header().slotSize, 0x12000u);
  EXPECT_TRUE(Fetch(*cache, u"\\a.jpg").empty());
}

TEST_F(FileCacheTest, AContentFileWithoutItsCodeAndNoIndexGetsANewIndexAndTheCode) {
  files::CreateDirectories(u"\\Application Data\\Quenro\\Quenro Album\\Cache");
  root.Write(albumtest::kContentFile, std::string("\x01\x02\x03\x04 old", 8));
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(log.HasRecord("[Filecache.CheckCacheFile()] Verify CacheCode 537464839 != 67305985 Fial.\n"));
  EXPECT_EQ(root.Read(albumtest::kContentFile).substr(0, 4), std::string("\x07\x10\x09\x20", 4));
  EXPECT_EQ(albumtest::IndexFile(root.HostFolder()).Header().maxFileCount, 94u);
}

TEST_F(FileCacheTest, AFetchDuringAStoreOfItsSlotFails) {
  auto cache = OpenCache();
  auto reader = OpenCache();
  ASSERT_TRUE(cache && reader);
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", EntryBytes(1, 64)));
  // Between the store's version writes the slot is torn: a fetch refuses it.
  std::vector<uint8_t> during = {1};
  FileCache::SetPauseHook([&](FileCache::Pause where) {
    if (where == FileCache::Pause::BetweenVersionWrites) during = Fetch(*reader, u"\\a.jpg");
  });
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", EntryBytes(2, 64)));
  FileCache::SetPauseHook({});
  EXPECT_TRUE(during.empty());
  EXPECT_TRUE(log.HasRecord("FileCacheManager - CheckVersion0() : Version different 0 !"));
  EXPECT_EQ(Fetch(*reader, u"\\a.jpg"), EntryBytes(2, 64));
}

TEST_F(FileCacheTest, TwoThreadsStoringAndFetchingOtherSlotsReadOnlyTheirOwnBytes) {
  // The decode thread and the interface thread share one cache and its content file.
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(Store(*cache, u"\\kept.jpg", EntryBytes(1, 4000)));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done; ++i) Store(*cache, u"\\busy.jpg", EntryBytes(2 + i % 2, 6000));
  });
  int wrong = 0;
  for (int i = 0; i < 2000; ++i) {
    if (Fetch(*cache, u"\\kept.jpg") != EntryBytes(1, 4000)) ++wrong;
  }
  done = true;
  writer.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
