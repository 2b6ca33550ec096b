// FileCacheManager.h - the tables of the thumbnail cache's index, kept in the shared mapping.
// The key table finds a slot by its key (sorted by key); the time table orders the slots by their
// last store or fetch, newest first, so its last record is the least recently used. Every operation
// copies the header's values, works on the copies and writes them back when it succeeds. Callers
// hold the table mutex around every call.
#pragma once

#include <cstdint>

#include "CacheIndex.h"

class FileCacheManager {
 public:
  // Works on the index at `view` (kIndexSize bytes); `stamp` is the time stamp of a new index.
  FileCacheManager(uint8_t* view, const cacheindex::Time& stamp);

  // Zeroes the index and writes a new header (slot size, 94 files, none used, the stamp).
  void Reset();
  // Whether the tables can be trusted: the header's sizes, the count, its stamp, every index, size
  // and key, the tables' order and their agreement with each other.
  bool Valid() const;
  uint32_t SlotSize() const;

  // A new key in a free slot, or in the least recently used one; its slot in *index.
  bool Add(const char16_t* key, uint32_t size, uint32_t* index);
  // Makes a stored key the most recently used; false when it is not stored.
  bool Modify(const char16_t* key);
  // The entry's size (0 when the key is not stored) and slot.
  uint32_t GetCacheSizeAndIndex(const char16_t* key, uint32_t* index);
  // Records the size of a stored key's entry.
  bool SetSize(const char16_t* key, uint32_t size);
  // Version 0 takes a new value (the tick count, never the value it had) returned in *value;
  // version 1 takes *value.
  bool WriteVersion(const char16_t* key, int which, uint32_t* value);
  bool GetVersion(const char16_t* key, uint32_t* version0);
  // Both versions equal, and version 0 equal to `expected` unless that is 0.
  bool CheckVersion(const char16_t* key, uint32_t expected);

  static int FileTableCompare(const char16_t* key, const cacheindex::KeyRecord& record);
  static int CompareSystemTime(const cacheindex::Time& a, const cacheindex::Time& b);
  static int TimeTableCompare(const cacheindex::Time& time, const cacheindex::TimeRecord& record);

 private:
  void LoadHeader();
  void StoreHeader();
  cacheindex::Time OperationTime();
  // The key record of `key`, or -1.
  int FindKey(const char16_t* key) const;
  // The time record of `time`, or -1.
  int FindTime(const cacheindex::Time& time) const;
  cacheindex::FileRecord* FileOf(const char16_t* key);
  // Moves the key record at `place` to its sorted position among the used ones.
  void PlaceKeyRecord(uint32_t place);

  cacheindex::Header* m_pHeader;
  cacheindex::FileRecord* m_pFileTable;
  cacheindex::KeyRecord* m_pKeyTable;
  cacheindex::TimeRecord* m_pTimeTable;
  cacheindex::Time m_NewStamp;
  // Working copies of the header.
  uint32_t m_MaxFileCount = 0;
  uint32_t m_FileCount = 0;
  cacheindex::Time m_TimeStamp{};
  uint16_t m_Reserved = 0;
};
