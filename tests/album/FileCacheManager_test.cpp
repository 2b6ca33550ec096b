// Tests of the cache's tables on their own: a slot given to a new key reads as being written until
// its versions are set, so a process that dies in between leaves no slot that serves another key's
// entry; the times handed out keep rising past a stamp far ahead of the clock, and a stamp that is
// no time, or behind the tables, is damage.
#include "FileCacheManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstalledLogger.h"
#include "platform/text.h"

namespace {

std::u16string Key(int i) { return platform::Utf8ToUtf16("KEY" + std::to_string(1000 + i)); }

TEST(FileCacheManager, ASlotGivenToANewKeyIsTornUntilItsVersionsAreWritten) {
  albumtest::InstalledLogger log;
  std::vector<uint8_t> index(cacheindex::kIndexSize);
  FileCacheManager tables(index.data(), {2026, 1, 4, 1, 0, 0, 0, 0});
  tables.Reset();
  // Every slot stored and written: both versions set.
  for (int i = 0; i < 94; ++i) {
    uint32_t slot = 0, version = 0;
    ASSERT_TRUE(tables.Add(Key(i).c_str(), 100, &slot));
    ASSERT_TRUE(tables.WriteVersion(Key(i).c_str(), 0, &version));
    ASSERT_TRUE(tables.WriteVersion(Key(i).c_str(), 1, &version));
    ASSERT_TRUE(tables.CheckVersion(Key(i).c_str(), 0));
  }
  // A new key takes the least recently used slot, which still holds the old key's entry.
  uint32_t slot = 99;
  ASSERT_TRUE(tables.Add(Key(94).c_str(), 100, &slot));
  EXPECT_EQ(slot, 0u);
  EXPECT_FALSE(tables.CheckVersion(Key(94).c_str(), 0));
  EXPECT_TRUE(log.HasRecord("FileCacheManager - CheckVersion0() : Version different 0 !"));
  uint32_t index0 = 0;
  EXPECT_EQ(tables.GetCacheSizeAndIndex(Key(0).c_str(), &index0), 0u);  // the old key is gone
  uint32_t version = 0;
  ASSERT_TRUE(tables.WriteVersion(Key(94).c_str(), 0, &version));
  ASSERT_TRUE(tables.WriteVersion(Key(94).c_str(), 1, &version));
  EXPECT_TRUE(tables.CheckVersion(Key(94).c_str(), version));
  EXPECT_TRUE(tables.Valid());
}

// An index whose stamp lies far ahead (its milliseconds about to wrap) keeps its time table in order:
// each operation's time carries into the next second instead of running backwards, and a carry past
// the seconds goes on through the minute, hour, day and month within their ranges (the second form
// was found by fuzzing the index).
TEST(FileCacheManager, TimesPastAStampAheadOfTheClockKeepRising) {
  albumtest::InstalledLogger log;
  std::vector<uint8_t> index(cacheindex::kIndexSize);
  for (const cacheindex::Time start : {cacheindex::Time{9999, 12, 0, 31, 23, 59, 59, 65530},
                                       cacheindex::Time{9998, 12, 0, 31, 23, 59, 0xFFFF, 65530}}) {
    FileCacheManager fresh(index.data(), start);
    fresh.Reset();
    for (int i = 0; i < 12; ++i) {
      uint32_t slot = 0;
      ASSERT_TRUE(fresh.Add(Key(i).c_str(), 100, &slot));
      ASSERT_TRUE(fresh.Modify(Key(i / 2).c_str()));
    }
    EXPECT_TRUE(fresh.Valid()) << start.year;
  }
  FileCacheManager tables(index.data(), {});

  // A stamp that is no time of the calendar, or that is earlier than a time it handed out, is damage.
  cacheindex::Header& header = *reinterpret_cast<cacheindex::Header*>(index.data());
  const cacheindex::Time kept = header.stamp;
  header.stamp = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_FALSE(tables.Valid());
  header.stamp = {2020, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(tables.Valid());
  header.stamp = kept;
  EXPECT_TRUE(tables.Valid());
}

}  // namespace
