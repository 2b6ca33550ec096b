// CacheIndex.h - the layout of the thumbnail cache's index file, shared by every process that maps
// it: a header, then the file, key and time tables, 103,772 bytes in all, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cacheindex {

constexpr uint32_t kSlotSize = 0x12000;
constexpr uint32_t kMaxFileCount = 94;
constexpr uint32_t kTableRecords = 95;  // room in each table; at most kMaxFileCount are used
constexpr uint32_t kKeyLength = 260;    // UTF-16 units, zero-terminated

// A system-time record; compared without the day of the week.
struct Time {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

struct Header {
  uint32_t slotSize;
  uint32_t maxFileCount;
  uint32_t fileCount;
  Time stamp;  // the latest time handed out
  uint16_t reserved0;
  uint16_t reserved1;
};

// Describes content slot i.
struct FileRecord {
  char16_t key[kKeyLength];
  uint32_t size;
  Time time;
  uint32_t version0;
  uint32_t version1;
};

struct KeyRecord {
  char16_t key[kKeyLength];
  uint32_t fileIndex;
};

struct TimeRecord {
  Time time;
  uint32_t fileIndex;
};

constexpr size_t kFileTableOffset = 32;
constexpr size_t kKeyTableOffset = kFileTableOffset + kTableRecords * sizeof(FileRecord);
constexpr size_t kTimeTableOffset = kKeyTableOffset + kTableRecords * sizeof(KeyRecord);
constexpr size_t kIndexSize = kTimeTableOffset + kTableRecords * sizeof(TimeRecord);

static_assert(sizeof(Time) == 16 && sizeof(Header) == kFileTableOffset, "header layout");
static_assert(sizeof(FileRecord) == 548 && sizeof(KeyRecord) == 524 && sizeof(TimeRecord) == 20, "records");
static_assert(kKeyTableOffset == 52092 && kTimeTableOffset == 101872 && kIndexSize == 103772, "tables");

}  // namespace cacheindex
