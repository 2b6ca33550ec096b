// FileCache.h - the thumbnail cache's three files, shared by every process of the album service.
// The content file holds the verify code and then one entry per slot; the index file holds the
// tables (FileCacheManager), mapped by every process; the sentinel file is held under a shared
// lock by every process that has the cache open, so a sentinel that nobody holds tells that a
// process ended without closing the cache, and the cache is then built afresh. Two named mutexes
// order the processes: the data mutex around opening and around a whole store, the table mutex
// around every table operation, always taken in that order. A reader takes only the table mutex
// and reads its slot outside it: the slot's two versions, written before and after every write,
// tell it when a store overlapped the read. When a mutex's holder died holding it, the tables are
// checked before they are used and built afresh when they fail. Another process may cut the index
// file short under the mapping: that is damage too, found at the start of the next table operation
// (the file shorter than the index, or its mapping detached from it by a touch past its end), and
// the index is mapped again and built afresh. Within the process each mutex has a lock of its own
// beside it, so the process's threads keep apart even when a named mutex no longer works.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "FileCacheManager.h"
#include "platform/files.h"
#include "platform/thread.h"

class FileCache {
 public:
  static constexpr uint32_t kVerifyCacheCode = 0x20091007;

  // Opens (creating them when missing) the data mutex "FILECACHEMUTEX_RezorImageCache" and the table
  // mutex "FILECACHETABLEMUTEX", and sets the verify code.
  FileCache();
  ~FileCache();
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  bool Open(std::u16string_view contentPath, std::u16string_view indexPath, std::u16string_view sentinelPath,
            uint32_t slotCount, uint32_t slotSize);
  bool Create(std::u16string_view contentPath, std::u16string_view indexPath, std::u16string_view sentinelPath);
  bool InitMapping(bool contentInvalid);
  bool CheckCacheFile();
  bool WriteVerifyCacheCode();

  // Stores an entry under the key of the path and file time.
  bool Push(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh, const uint8_t* entry, uint32_t size);
  // Fetches the entry of the path and file time. With *buffer null and *size 0 the buffer is
  // allocated (counted, zero-filled; the caller frees it with CountedFree) and *size set; with a
  // buffer, *size must be the entry's size.
  bool GetCacheDirect(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh, uint8_t** buffer,
                      uint32_t* size);
  bool LoadOneFile(uint32_t index, uint32_t slotSize, uint8_t* data, uint32_t size);
  bool WriteOneFile(uint32_t index, uint32_t slotSize, const uint8_t* data, uint32_t size);

  // "%08X%08X%08X%08X": the file time's halves (high first), the path's hash and its shape.
  static std::u16string MakeCacheKey(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh);

  // Points a test can stop at: a store between its two version writes, a fetch between reading its
  // slot and checking the versions again. One hook per process; an empty function removes it.
  enum class Pause { BetweenVersionWrites, AfterSlotRead };
  using PauseHook = std::function<void(Pause)>;
  static void SetPauseHook(PauseHook hook);

 private:
  class Held;
  void CheckIndexAfterDeath();
  bool CheckIndex();
  bool KeepIndexWhole();
  bool MapIndex();
  bool Transfer(bool write, uint32_t index, uint32_t slotSize, uint8_t* data, uint32_t size);
  void CloseIndex();

  std::u16string m_IndexPath;
  std::u16string m_SentinelPath;
  uint32_t m_SlotSize = 0;
  std::unique_ptr<platform::files::File> m_pContentFile;
  uint32_t m_VerifyCacheCode = 0;
  std::unique_ptr<platform::files::File> m_pIndexFile;
  std::unique_ptr<platform::files::FileMapping> m_pMapping;
  uint8_t* m_pView = nullptr;
  uint64_t m_ViewSize = 0;
  bool m_Initialised = false;
  platform::NamedMutex m_DataMutex;
  std::recursive_mutex m_DataGuard;  // beside m_DataMutex, within the process
  platform::NamedMutex m_TableMutex;
  std::recursive_mutex m_TableGuard;
  std::unique_ptr<FileCacheManager> m_pManager;
  std::unique_ptr<platform::files::File> m_pSentinel;  // held under a shared lock while open
  std::mutex m_FileLock;  // one seek and transfer at a time on the content file, within the process
};
