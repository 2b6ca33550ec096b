// FileCacheManager.cpp - binary searches and record moves over the index's tables.
#include "FileCacheManager.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <string>

#include "PhotoLog.h"
#include "platform/clock.h"

using namespace cacheindex;

namespace {

// Keys compare as UTF-16 strings, each bounded by the record's room.
int CompareKeys(const char16_t* a, const char16_t* b) {
  // The bound matters because the keys lie in memory that other processes write and may lack their
  // terminator. Keys equal over the whole room count as equal.
  for (uint32_t i = 0; i < kKeyLength; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

bool Terminated(const char16_t* key) { return std::char_traits<char16_t>::find(key, kKeyLength, 0) != nullptr; }

void CopyKey(char16_t* to, const char16_t* from) {
  uint32_t i = 0;
  // Copies at most kKeyLength - 1 characters and clears the rest, so the stored key is always
  // terminated and nothing of a longer, older key remains.
  for (; i + 1 < kKeyLength && from[i]; ++i) to[i] = from[i];
  std::memset(to + i, 0, (kKeyLength - i) * sizeof(char16_t));
}

// Binary search over `count` records sorted so that `compare(record)` grows along them: the record
// that compares equal, or -1.
template <typename Record, typename Compare>
int Search(const Record* records, uint32_t count, Compare compare) {
  // Signed, so that an empty table gives high = -1 and the loop does not run.
  int low = 0, high = static_cast<int>(count) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = compare(records[middle]);
    if (order == 0) return middle;
    // A negative order means the wanted record lies before the middle one. With five records the
    // search starts at 2 and goes on with 0 and 1.
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

}  // namespace

// Only lays the header and the three tables over the view, without reading or changing it. The
// view must hold the whole index and outlast the manager. The file table is indexed by slot, the
// key table is sorted by key and the time table runs from newest to oldest; the last two refer to
// slots by fileIndex.
FileCacheManager::FileCacheManager(uint8_t* view, const Time& stamp)
    : m_pHeader(reinterpret_cast<Header*>(view)),
      m_pFileTable(reinterpret_cast<FileRecord*>(view + kFileTableOffset)),
      m_pKeyTable(reinterpret_cast<KeyRecord*>(view + kKeyTableOffset)),
      m_pTimeTable(reinterpret_cast<TimeRecord*>(view + kTimeTableOffset)),
      m_NewStamp(stamp) {}

void FileCacheManager::Reset() {
  // Clears the tables along with the header, for the index is one block that starts there.
  std::memset(m_pHeader, 0, kIndexSize);
  m_pHeader->slotSize = kSlotSize;
  m_pHeader->maxFileCount = kMaxFileCount;
  m_pHeader->fileCount = 0;
  // A fresh stamp is needed as well: Valid rejects month 0 and day 0, which the cleared header
  // would show.
  m_pHeader->stamp = m_NewStamp;
}

uint32_t FileCacheManager::SlotSize() const { return m_pHeader->slotSize; }

// Checks that the three tables describe the same slots and are sorted as the searches need. It
// reads each record once and stops at the first contradiction.
bool FileCacheManager::Valid() const {
  const uint32_t count = m_pHeader->fileCount;
  if (m_pHeader->slotSize != kSlotSize || m_pHeader->maxFileCount != kMaxFileCount || count > kMaxFileCount) {
    return false;
  }
  // The stamp is a time of the calendar (its seconds and milliseconds may have run on past a clock
  // that stood still) no earlier than any time it handed out; the next times come after it.
  const Time& stamp = m_pHeader->stamp;
  if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31 || stamp.hour > 23 || stamp.minute > 59 ||
      (count > 0 && CompareSystemTime(m_pTimeTable[0].time, stamp) > 0)) {
    return false;
  }
  // Each table must name every slot below the count exactly once. With three files, the indexes 0,
  // 2, 2 fail at the third record. The range is tested first, as the bitsets do not check their
  // subscript.
  std::bitset<kMaxFileCount> keyed, timed;
  for (uint32_t i = 0; i < count; ++i) {
    const KeyRecord& key = m_pKeyTable[i];
    const TimeRecord& time = m_pTimeTable[i];
    if (key.fileIndex >= count || time.fileIndex >= count || keyed[key.fileIndex] || timed[time.fileIndex]) {
      return false;
    }
    keyed[key.fileIndex] = true;
    timed[time.fileIndex] = true;
    const FileRecord& file = m_pFileTable[key.fileIndex];
    if (!Terminated(key.key) || !Terminated(file.key) || CompareKeys(key.key, file.key) != 0 ||
        file.size > kSlotSize) {
      return false;
    }
    // Keys must rise strictly and times must fall strictly, so a duplicate fails too. This also
    // makes record 0 the newest, which is why the stamp was compared with that one alone.
    if (i > 0 && (CompareKeys(m_pKeyTable[i - 1].key, key.key) >= 0 ||
                  CompareSystemTime(m_pTimeTable[i - 1].time, time.time) <= 0)) {
      return false;
    }
    // Modify finds a time record by the time in the file record, so the two must agree.
    if (CompareSystemTime(m_pFileTable[time.fileIndex].time, time.time) != 0) return false;
  }
  return true;
}

// Every operation starts by copying the header, because another process may have changed it since
// the last one. Only Add and Modify write it back.
void FileCacheManager::LoadHeader() {
  m_MaxFileCount = m_pHeader->maxFileCount;
  m_FileCount = m_pHeader->fileCount;
  m_TimeStamp = m_pHeader->stamp;
  m_Reserved = m_pHeader->reserved0;
}

void FileCacheManager::StoreHeader() {
  m_pHeader->maxFileCount = m_MaxFileCount;
  m_pHeader->fileCount = m_FileCount;
  m_pHeader->stamp = m_TimeStamp;
  m_pHeader->reserved0 = m_Reserved;
}

// Later than every time handed out before, even within one millisecond, and even after a stamp in
// the shared index (another process's clock, or damage) far ahead of this clock: the milliseconds
// go up, and carry into the second and on when they wrap (the minute, hour, day and month within
// their calendar ranges, which an index must keep), so the times never run backwards.
Time FileCacheManager::OperationTime() {
  const platform::LocalTime now = platform::GetSystemTime();
  const Time current{now.year, now.month, now.dayOfWeek, now.day, now.hour, now.minute, now.second, now.milliseconds};
  // An equal time counts as not later. With the stamp at 12:00:05.250 and the clock there or
  // behind, the result is .251; from 65535 milliseconds the field returns to 0 and the second
  // becomes 6.
  if (CompareSystemTime(current, m_TimeStamp) <= 0) {
    struct Field {
      uint16_t* value;
      uint32_t first, end;
    };
    for (const Field& field : {Field{&m_TimeStamp.milliseconds, 0, 0x10000}, Field{&m_TimeStamp.second, 0, 0x10000},
                               Field{&m_TimeStamp.minute, 0, 60}, Field{&m_TimeStamp.hour, 0, 24},
                               Field{&m_TimeStamp.day, 1, 32}, Field{&m_TimeStamp.month, 1, 13},
                               Field{&m_TimeStamp.year, 0, 0x10000}}) {
      if (uint32_t(*field.value) + 1 < field.end) {
        ++*field.value;
        break;
      }
      *field.value = static_cast<uint16_t>(field.first);
    }
  } else {
    m_TimeStamp = current;
  }
  return m_TimeStamp;
}

int FileCacheManager::FileTableCompare(const char16_t* key, const KeyRecord& record) {
  return CompareKeys(key, record.key);
}

int FileCacheManager::CompareSystemTime(const Time& a, const Time& b) {
  // Ordered from the weightiest field to the least, so the first difference decides. The day of
  // the week is left out, since it follows from the date.
  const uint16_t left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.milliseconds};
  const uint16_t right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.milliseconds};
  for (size_t i = 0; i < std::size(left); ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

// The record's time comes first here, the reverse of the key comparison, because the time table is
// sorted newest first: an older record gives a negative order and sends the search towards the
// front.
int FileCacheManager::TimeTableCompare(const Time& time, const TimeRecord& record) {
  return CompareSystemTime(record.time, time);
}

// Searches stay within the tables and find only records of slots that exist, whatever another
// process left in the shared index; a damaged index is built afresh when it is checked.
int FileCacheManager::FindKey(const char16_t* key) const {
  const int place = Search(m_pKeyTable, std::min(m_FileCount, kMaxFileCount),
                           [&](const KeyRecord& r) { return FileTableCompare(key, r); });
  return place >= 0 && m_pKeyTable[place].fileIndex < kMaxFileCount ? place : -1;
}

int FileCacheManager::FindTime(const Time& time) const {
  return Search(m_pTimeTable, std::min(m_FileCount, kMaxFileCount),
                [&](const TimeRecord& r) { return TimeTableCompare(time, r); });
}

// The pointer leads straight into the shared view, so it is good only while the caller holds the
// table mutex.
FileRecord* FileCacheManager::FileOf(const char16_t* key) {
  LoadHeader();
  const int place = FindKey(key);
  return place < 0 ? nullptr : &m_pFileTable[m_pKeyTable[place].fileIndex];
}

// Moves one record whose key has changed to its sorted place; all the others must already be in
// order. At most one of the two loops moves anything. With B, D, F and D replaced by A, B moves up
// one place and A lands at 0.
void FileCacheManager::PlaceKeyRecord(uint32_t place) {
  // A copy, because the neighbours are moved over its old place.
  const KeyRecord moving = m_pKeyTable[place];
  uint32_t target = place;
  while (target > 0 && CompareKeys(m_pKeyTable[target - 1].key, moving.key) > 0) {
    m_pKeyTable[target] = m_pKeyTable[target - 1];
    --target;
  }
  while (target + 1 < m_FileCount && CompareKeys(m_pKeyTable[target + 1].key, moving.key) < 0) {
    m_pKeyTable[target] = m_pKeyTable[target + 1];
    ++target;
  }
  m_pKeyTable[target] = moving;
}

// Does not look for the key itself: the caller must know that it is absent, as Push does by trying
// Modify first.
bool FileCacheManager::Add(const char16_t* key, uint32_t size, uint32_t* index) {
  LoadHeader();
  const Time t = OperationTime();
  uint32_t slot;
  if (m_FileCount < m_MaxFileCount && m_FileCount < kMaxFileCount) {
    // Slots are handed out in order, so the slots in use are always those below the count.
    slot = m_FileCount;
    FileRecord& file = m_pFileTable[slot];
    // The slot reads as being written until its versions are set again.
    file.version0 = file.version1 + 1;
    CopyKey(file.key, key);
    file.time = t;
    file.size = size;
    ++m_FileCount;
    CopyKey(m_pKeyTable[slot].key, key);
    m_pKeyTable[slot].fileIndex = slot;
    PlaceKeyRecord(slot);
    // The count already includes the new file, so count - 1 is the number of older records. With
    // three files before, records 0 to 2 move to 1 to 3 and leave place 0 free.
    std::memmove(&m_pTimeTable[1], &m_pTimeTable[0], (m_FileCount - 1) * sizeof(TimeRecord));
  } else if (m_FileCount == m_MaxFileCount && m_MaxFileCount == kMaxFileCount) {
    // The table is full, and the last time record names the slot that went unused the longest;
    // that slot is taken over.
    slot = m_pTimeTable[m_FileCount - 1].fileIndex;
    // Looked up by the old key, before the new one overwrites it in the file record.
    const int place = slot < kMaxFileCount ? FindKey(m_pFileTable[slot].key) : -1;
    if (place < 0) {
      PhotoLog(u"FileCache@ ADD() NG, Table search not complete !\n");
      return false;
    }
    FileRecord& file = m_pFileTable[slot];
    file.version0 = file.version1 + 1;
    CopyKey(file.key, key);
    file.time = t;
    file.size = size;
    CopyKey(m_pKeyTable[place].key, key);
    PlaceKeyRecord(static_cast<uint32_t>(place));
    // Moves all but the last record, which belonged to the replaced entry and is overwritten.
    std::memmove(&m_pTimeTable[1], &m_pTimeTable[0], (m_FileCount - 1) * sizeof(TimeRecord));
  } else {
    PhotoLog(u"FileCache@ Add() NG, TotalFileCount more than MaxFileCount !!\n");
    return false;
  }
  m_pTimeTable[0] = {t, slot};
  StoreHeader();
  *index = slot;
  return true;
}

// Makes an existing entry the newest. Its size and versions stay as they are.
bool FileCacheManager::Modify(const char16_t* key) {
  LoadHeader();
  const int place = FindKey(key);
  if (place < 0) return false;
  const uint32_t slot = m_pKeyTable[place].fileIndex;
  FileRecord& file = m_pFileTable[slot];
  // Has to come before the file record gets its new time, as the old time is what finds the
  // record. Times are unique, so there is one match at most.
  const int timePlace = FindTime(file.time);
  if (timePlace < 0) {
    PhotoLog(u"FileCache@ Modify() NG, Table search not complete !\n");
    return false;
  }
  if (m_pTimeTable[timePlace].fileIndex != slot) {
    PhotoLog(u"FileCache@ Modify() NG, FileTable and TimeTable Index not match !!");
  }
  const Time t = OperationTime();
  CopyKey(m_pKeyTable[place].key, key);
  file.time = t;
  // Only the records ahead of the old place move, and the last of them covers it. From place 2,
  // records 0 and 1 go to 1 and 2; from place 0 nothing moves.
  std::memmove(&m_pTimeTable[1], &m_pTimeTable[0], timePlace * sizeof(TimeRecord));
  m_pTimeTable[0] = {t, slot};
  StoreHeader();
  return true;
}

// Gives 0 for a missing key and also for an entry recorded with size 0, so callers treat both as a
// failure. The index is set only when the key is found.
uint32_t FileCacheManager::GetCacheSizeAndIndex(const char16_t* key, uint32_t* index) {
  LoadHeader();
  const int place = FindKey(key);
  if (place < 0) {
    PhotoLog(u"FileCacheManager - GetCacheSizeAndIndex() : File not found in FileTable !");
    return 0;
  }
  *index = m_pKeyTable[place].fileIndex;
  return m_pFileTable[*index].size;
}

bool FileCacheManager::SetSize(const char16_t* key, uint32_t size) {
  FileRecord* file = FileOf(key);
  if (file) file->size = size;
  return file != nullptr;
}

bool FileCacheManager::WriteVersion(const char16_t* key, int which, uint32_t* value) {
  FileRecord* file = FileOf(key);
  if (!file) {
    PhotoLog(u"FileCacheManager - WriteVersion() : ptrFileTable = NULL !");
    return false;
  }
  if (which == 0) {
    *value = platform::TickCount();
    // Two stores can fall within one tick, and an unchanged version would hide the second. With
    // both versions at 5000 and the tick count at 5000, version 0 becomes 5001.
    if (*value == file->version0) ++*value;
    file->version0 = *value;
  } else {
    // Takes the value that the first call handed out, which makes the versions equal again and
    // marks the store as finished.
    file->version1 = *value;
  }
  return true;
}

bool FileCacheManager::GetVersion(const char16_t* key, uint32_t* version0) {
  const FileRecord* file = FileOf(key);
  if (!file) {
    PhotoLog(u"FileCacheManager - GetVersion() : ptrFileTable == NULL !");
    return false;
  }
  *version0 = file->version0;
  return true;
}

bool FileCacheManager::CheckVersion(const char16_t* key, uint32_t expected) {
  const FileRecord* file = FileOf(key);
  const int shown = static_cast<int>(expected);
  if (!file) {
    PhotoLog(u"FileCacheManager - CheckVersion%d() : File not found in FileTable !", shown);
    return false;
  }
  if (file->version0 != file->version1) {
    PhotoLog(u"FileCacheManager - CheckVersion%d() : Version different 0 !", shown);
    return false;
  }
  // Equal versions alone do not prove that nothing happened. If a reader noted 5001 and a whole
  // store has since set both to 5009, only this test refuses the entry.
  if (expected != 0 && expected != file->version0) {
    PhotoLog(u"FileCacheManager - CheckVersion%d() : Version different 1 !", shown);
    return false;
  }
  return true;
}
