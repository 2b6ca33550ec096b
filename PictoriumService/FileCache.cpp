// FileCache.cpp - the cache's files, its mutexes and the store and fetch of one entry.
#include "FileCache.h"

#include <cstring>

#include "CountedAlloc.h"
#include "PhotoLog.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace files = platform::files;
using cacheindex::kIndexSize;
using cacheindex::kMaxFileCount;
using cacheindex::kSlotSize;

namespace {

// Slot i therefore starts at byte 4 + i * slot size, as Transfer computes it.
constexpr uint32_t kContentHeader = 4;  // the verify code before the first slot

std::mutex g_hookLock;
FileCache::PauseHook g_pauseHook;

// Runs a copy of the hook after the lock is released, so a hook that blocks here does not keep
// SetPauseHook waiting in another thread.
void PauseHere(FileCache::Pause where) {
  FileCache::PauseHook hook;
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    hook = g_pauseHook;
  }
  if (hook) hook(where);
}

// Deletes a file; a file that is not there counts as deleted.
bool Remove(std::u16string_view path) { return !files::Exists(path) || files::DeleteFile(path); }

// The clock in the index's own layout. MapIndex hands it to the table manager, which stamps it on
// an index that it resets.
cacheindex::Time SystemTime() {
  const platform::LocalTime now = platform::GetSystemTime();
  return {now.year, now.month, now.dayOfWeek, now.day, now.hour, now.minute, now.second, now.milliseconds};
}

}  // namespace

// One of the cache's named mutexes and the process's lock beside it, held from construction until
// Release or destruction. When the named mutex's last holder died holding it, the tables are checked
// before anything goes on.
class FileCache::Held {
 public:
  Held(FileCache* cache, platform::NamedMutex& mutex, std::recursive_mutex& guard)
      : m_cache(cache), m_mutex(mutex), m_guard(guard) {
    Lock();
  }
  ~Held() { Release(); }
  void Lock() {
    // The process's lock comes first, so only one thread of this process at a time waits for the
    // named mutex. It is recursive because a thread can come here again while it holds the pair,
    // as InitMapping does under Open.
    m_guard.lock();
    m_locked = true;
    const platform::WaitResult result = m_mutex.Lock(platform::kInfinite);
    // An abandoned mutex is held like an acquired one and must be unlocked too. After any other
    // result m_held stays false: the work goes on under the process's lock alone, and Release
    // leaves the named mutex untouched.
    m_held = result == platform::WaitResult::Acquired || result == platform::WaitResult::Abandoned;
    if (result == platform::WaitResult::Abandoned) m_cache->CheckIndexAfterDeath();
  }
  // Unlocks in the reverse order of Lock. The flags make a second call do nothing, so the
  // destructor can follow an explicit Release, and Push can release the table mutex and lock it
  // again through the same object.
  void Release() {
    if (m_held) m_mutex.Unlock();
    m_held = false;
    if (m_locked) m_guard.unlock();
    m_locked = false;
  }

 private:
  FileCache* m_cache;
  platform::NamedMutex& m_mutex;
  std::recursive_mutex& m_guard;
  bool m_locked = false;
  bool m_held = false;
};

void FileCache::SetPauseHook(PauseHook hook) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_pauseHook = std::move(hook);
}

FileCache::FileCache()
    : m_VerifyCacheCode(kVerifyCacheCode),
      m_DataMutex(u"FILECACHEMUTEX_RezorImageCache"),
      m_TableMutex(u"FILECACHETABLEMUTEX") {}

FileCache::~FileCache() {
  m_pManager.reset();
  m_pContentFile.reset();
  CloseIndex();
  if (!m_SentinelPath.empty() && m_pSentinel) {
    // The sentinel goes with the last process that holds it.
    Held data(this, m_DataMutex, m_DataGuard);
    // Its own shared lock has to go first. The exclusive lock is then granted only if no other
    // process holds the sentinel, and the data mutex keeps any process from opening the cache
    // between that test and the deletion.
    m_pSentinel->Unlock();
    if (m_pSentinel->Lock(files::File::LockKind::Exclusive, false)) files::DeleteFile(m_SentinelPath);
    m_pSentinel.reset();
  }
}

void FileCache::CloseIndex() {
  // The manager points into the mapped view, so it goes before the mapping does.
  m_pManager.reset();
  m_pMapping.reset();
  m_pView = nullptr;
  m_ViewSize = 0;
  m_pIndexFile.reset();
}

// Builds the key from the file time and three sums over the path, so a file with a new time gets a
// new key and its old entry is no longer found. For the path a\b the hash is 0x177A7, the
// character sum 0x11F, the length 3 and the backslash count 1, and the key ends in
// 000177A70301011F. The arithmetic wraps at 32 bits, and only the low eight bits of the length
// survive the shifts.
std::u16string FileCache::MakeCacheKey(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh) {
  uint32_t hash = 0, backslashes = 0, sum = 0;
  for (char16_t c : path) {
    hash = hash * 31 + c;
    sum += c;
    if (c == u'\\') ++backslashes;
  }
  const uint32_t length = static_cast<uint32_t>(path.size());
  const uint32_t shape = ((backslashes | length << 8) << 16) | (sum & 0xFFFF);
  return platform::FormatString(u"%08X%08X%08X%08X", timeHigh, timeLow, hash, shape);
}

bool FileCache::Open(std::u16string_view contentPath, std::u16string_view indexPath,
                     std::u16string_view sentinelPath, uint32_t, uint32_t) {
  // Held through the whole opening, so no other process can open the cache between the sentinel's
  // test and the moment Create locks it.
  Held data(this, m_DataMutex, m_DataGuard);
  bool abandoned = false;
  if (files::Exists(sentinelPath)) {
    // Left behind: abnormal only when no live process holds it.
    const auto probe = files::File::Open(sentinelPath, files::kRead | files::kWrite, files::kOpenExisting);
    // An exclusive lock that is granted at once proves that no process holds the shared one. A
    // sentinel that cannot be opened counts as abandoned too. The probe closes at the end of this
    // block, before Create asks for its shared lock.
    abandoned = !probe || probe->Lock(files::File::LockKind::Exclusive, false);
  }
  if (abandoned) {
    PhotoLog(u"Abnormal closed. Re-construct file cache");
    // The content and index files go together, because the index describes what the content file's
    // slots hold.
    if (!Remove(contentPath) || !Remove(indexPath)) return false;
    return Create(contentPath, indexPath, sentinelPath);
  }
  // Tries the existing files first. If they cannot be used, for instance because the index records
  // another slot size, both are deleted and built once more; a second failure is final.
  if (Create(contentPath, indexPath, sentinelPath)) return true;
  if (!Remove(contentPath) || !Remove(indexPath)) return false;
  return Create(contentPath, indexPath, sentinelPath);
}

bool FileCache::Create(std::u16string_view contentPath, std::u16string_view indexPath,
                       std::u16string_view sentinelPath) {
  // InitMapping, MapIndex and the destructor read these members, so they are set before anything
  // is opened.
  m_IndexPath = indexPath;
  m_SentinelPath = sentinelPath;
  m_SlotSize = kSlotSize;
  m_pContentFile =
      files::File::Open(contentPath, files::kRead | files::kWrite, files::kOpenAlways, files::Privacy::kPrivate);
  if (!m_pContentFile) {
    PhotoLog(u"!!!!! CreateOneFile %s Fail. Error : %d\n", std::u16string(contentPath).c_str(),
             static_cast<int>(files::LastError()));
    return false;
  }
  // A new or foreign content file fails CheckCacheFile; that is no error here, but tells
  // InitMapping to write the verify code.
  if (InitMapping(!CheckCacheFile())) {
    m_pSentinel =
        files::File::Open(sentinelPath, files::kRead | files::kWrite, files::kOpenAlways, files::Privacy::kPrivate);
    if (m_pSentinel && m_pSentinel->Lock(files::File::LockKind::Shared, true)) {
      // Set only once the shared lock on the sentinel is held. Push and GetCacheDirect refuse to
      // work until then.
      m_Initialised = true;
      return true;
    }
    m_pSentinel.reset();
    CloseIndex();
  }
  PhotoLog(u">>> [QuenroAlbum] FileCacheManager Init Fail.\n");
  m_pManager.reset();
  m_pContentFile.reset();
  return false;
}

bool FileCache::CheckCacheFile() {
  uint8_t code[4] = {};
  uint32_t done = 0;
  {
    std::lock_guard<std::mutex> guard(m_FileLock);
    if (m_pContentFile->Seek(0, files::SeekOrigin::Begin) != 0 || !m_pContentFile->Read(code, 4, &done)) {
      PhotoLog(u"[Filecache.CheckCacheFile()] : Load m_VerifyCacheCode Fail. Error : %d !!\n",
               static_cast<int>(files::LastError()));
      return false;
    }
  }
  // The code is stored low byte first, so 0x20091007 lies in the file as 07 10 09 20. Fewer than
  // four bytes, as in a file just created, count as 0, which does not match.
  const uint32_t found = done == 4 ? uint32_t(code[0]) | uint32_t(code[1]) << 8 | uint32_t(code[2]) << 16 |
                                         uint32_t(code[3]) << 24
                                   : 0;
  if (found != m_VerifyCacheCode) {
    PhotoLog(u"[Filecache.CheckCacheFile()] Verify CacheCode %d != %d Fial.\n", static_cast<int>(m_VerifyCacheCode),
             static_cast<int>(found));
    return false;
  }
  return true;
}

bool FileCache::WriteVerifyCacheCode() {
  const uint8_t code[4] = {static_cast<uint8_t>(m_VerifyCacheCode), static_cast<uint8_t>(m_VerifyCacheCode >> 8),
                           static_cast<uint8_t>(m_VerifyCacheCode >> 16), static_cast<uint8_t>(m_VerifyCacheCode >> 24)};
  std::lock_guard<std::mutex> guard(m_FileLock);
  uint32_t done = 0;
  if (m_pContentFile->Seek(0, files::SeekOrigin::Begin) != 0 || !m_pContentFile->Write(code, 4, &done)) {
    PhotoLog(u"[Error] WriteVerifyCacheCode Fail. Error : %d !!", static_cast<int>(files::LastError()));
    return false;
  }
  // A write can succeed and still store fewer bytes than asked; that fails as well.
  if (done != 4) {
    PhotoLog(u"[Error] WriteOneFile, Error code : %d , Size:%d/%d\n", static_cast<int>(files::LastError()),
             static_cast<int>(done), 4);
    return false;
  }
  return true;
}

bool FileCache::InitMapping(bool contentInvalid) {
  Held data(this, m_DataMutex, m_DataGuard);
  // Has to be asked before the open, which creates a missing file.
  const bool existed = files::Exists(m_IndexPath);
  m_pIndexFile =
      files::File::Open(m_IndexPath, files::kRead | files::kWrite, files::kOpenAlways, files::Privacy::kPrivate);
  if (!m_pIndexFile) {
    PhotoLog(u"[QuenroAlbum] InitMapping CreateFile file, Error : %d\n", static_cast<int>(files::LastError()));
    return false;
  }
  if (!MapIndex()) return false;
  Held table(this, m_TableMutex, m_TableGuard);
  if (!existed) m_pManager->Reset();
  // Another slot size fails the opening instead of resetting the tables here, so that Open deletes
  // the content file along with the index.
  if (m_pManager->SlotSize() != kSlotSize) {
    PhotoLog(u"[QuenroAlbum] Different SoltSize %d ,Record SoltSize %d.\n", static_cast<int>(kSlotSize),
             static_cast<int>(m_pManager->SlotSize()));
    table.Release();
    CloseIndex();
    return false;
  }
  CheckIndex();
  table.Release();
  // The verify code is written last, once the index is usable, and a content file that already had
  // it is left as it is.
  return !contentInvalid || WriteVerifyCacheCode();
}

// Gives false when the tables had to be emptied. The callers go on either way, since the index is
// usable after both results.
bool FileCache::CheckIndex() {
  if (m_pManager->Valid()) return true;
  PhotoLog(u"[QuenroAlbum] Cache index damaged. Re-construct index.\n");
  m_pManager->Reset();
  return false;
}

// Called with the table mutex held, before the tables are used: false when the index can't be used.
bool FileCache::KeepIndexWhole() {
  // There is no manager after a failed mapping, because MapIndex closes the index then; every
  // later store and fetch ends here.
  if (!m_pManager) return false;
  if (!m_pMapping->Damaged() && m_pIndexFile->Size() >= kIndexSize) return true;
  PhotoLog(u"[QuenroAlbum] Cache index cut short. Re-construct index.\n");
  // The manager and the view pointer go before the mapping they point into. The index file itself
  // stays open, as its size is asked for again at the next operation.
  m_pManager.reset();
  m_pView = nullptr;
  m_pMapping.reset();
  // Mapping again grows the file back to the index's size; whichever process does it first finds
  // zeros there and builds the index, the others find it built.
  if (!MapIndex()) return false;
  CheckIndex();
  return true;
}

// Maps the index file, sized to the whole index first, and puts the table manager on the view;
// false, with the index closed, when it can't be mapped.
bool FileCache::MapIndex() {
  m_pMapping = files::FileMapping::Map(m_IndexPath, kIndexSize, true, kIndexSize);
  if (!m_pMapping) {
    PhotoLog(u"[QuenroAlbum] InitMapping CreateFileMapping Fail\n");
    CloseIndex();
    return false;
  }
  m_pView = static_cast<uint8_t*>(m_pMapping->Data());
  m_ViewSize = m_pMapping->Size();
  m_pManager = std::make_unique<FileCacheManager>(m_pView, SystemTime());
  return true;
}

void FileCache::CheckIndexAfterDeath() {
  if (!m_pManager) return;  // opening checks the index itself
  // When the table mutex was the abandoned one, this thread already holds it and takes it a second
  // time here. When it was the data mutex, the order of data before table is kept.
  Held table(this, m_TableMutex, m_TableGuard);
  if (KeepIndexWhole()) CheckIndex();
}

bool FileCache::Transfer(bool write, uint32_t index, uint32_t slotSize, uint8_t* data, uint32_t size) {
  // Seek and transfer share the file's one position, so another thread must not come between them.
  std::lock_guard<std::mutex> guard(m_FileLock);
  // Computed in 64 bits, so a high slot index cannot overflow the product.
  const int64_t offset = kContentHeader + int64_t{index} * slotSize;
  uint32_t done = 0;
  // The tests run from left to right: a bad index or a size larger than the slot stops before the
  // file is touched, so an entry cannot spill into the next slot.
  const bool ok = index < kMaxFileCount && size <= slotSize &&
                  m_pContentFile->Seek(offset, files::SeekOrigin::Begin) == offset &&
                  (write ? m_pContentFile->Write(data, size, &done) : m_pContentFile->Read(data, size, &done));
  // Fetched at once, before logging can change the last error.
  const int error = static_cast<int>(files::LastError());
  if (!ok) {
    if (write) {
      PhotoLog(u"[Error] WriteOneFile index %d. size : (%d/%d) Fail. Error : %d !!", static_cast<int>(index),
               static_cast<int>(done), static_cast<int>(size), error);
    } else {
      PhotoLog(u"[Error] LoadOneFile, error code : %d\n", error);
    }
    return false;
  }
  // A short transfer is a failure, for example a read from a slot that lies partly past the end of
  // the file.
  if (done != size) {
    PhotoLog(write ? u"[Error] WriteOneFile, Error code : %d , Size:%d/%d\n"
                   : u"[Error] LoadOneFile, Error code : %d , Size:%d/%d\n",
             error, static_cast<int>(done), static_cast<int>(size));
    return false;
  }
  return true;
}

bool FileCache::LoadOneFile(uint32_t index, uint32_t slotSize, uint8_t* data, uint32_t size) {
  return Transfer(false, index, slotSize, data, size);
}

bool FileCache::WriteOneFile(uint32_t index, uint32_t slotSize, const uint8_t* data, uint32_t size) {
  // The cast only fits the shared signature; with the write flag set, Transfer passes the data to
  // the file's Write and nothing else.
  return Transfer(true, index, slotSize, const_cast<uint8_t*>(data), size);
}

// Stores an entry in three steps: version 0 under the table mutex, the slot's bytes without it,
// then version 1 under it again. Until the last step the two versions differ, and that is how a
// reader knows to refuse the slot. The data mutex is held throughout, so no other store can take
// over the slot meanwhile.
bool FileCache::Push(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh, const uint8_t* entry,
                     uint32_t size) {
  if (!m_Initialised || !entry || size > m_SlotSize) return false;
  const std::u16string key = MakeCacheKey(path, timeLow, timeHigh);
  Held data(this, m_DataMutex, m_DataGuard);
  Held table(this, m_TableMutex, m_TableGuard);
  if (!KeepIndexWhole()) return false;
  uint32_t index = 0;
  // Modify is also the lookup: true means that the key exists and now counts as the newest. Its
  // slot is then reused with the new size; otherwise Add picks a slot.
  if (m_pManager->Modify(key.c_str())) {
    if (m_pManager->GetCacheSizeAndIndex(key.c_str(), &index) == 0) {
      PhotoLog(u"FileCache@ - Push() : GetCacheSizeAndIndex failed!\n");
      return false;
    }
    m_pManager->SetSize(key.c_str(), size);
  } else if (!m_pManager->Add(key.c_str(), size, &index)) {
    PhotoLog(u"FileCache@ - Push() : Add to table failed !! Error code : %d\n", static_cast<int>(files::LastError()));
    return false;
  }
  uint32_t version = 0;
  if (!m_pManager->WriteVersion(key.c_str(), 0, &version)) PhotoLog(u"FileCache - Push() : Cant write version0 !\n");
  // Lets other processes use the tables during the slow file write.
  table.Release();

  const std::u16string name(path);
  PhotoLog(u"FileCache::Push() ---> Write Cache - %s, Index : %d", name.c_str(), static_cast<int>(index));
  // A failed write returns with version 1 as it was, so the half-written entry is not taken for a
  // finished one.
  if (!WriteOneFile(index, m_SlotSize, entry, size)) {
    PhotoLog(u"FileCache@ - Push() : WriteOneFile() %s write failed!\n", key.c_str());
    return false;
  }
  PauseHere(Pause::BetweenVersionWrites);
  table.Lock();
  // The table mutex was free during the write, so the index file may have been cut short since the
  // first check.
  if (!KeepIndexWhole()) return false;
  if (!m_pManager->WriteVersion(key.c_str(), 1, &version)) PhotoLog(u"FileCache - Push() : Cant write version1 !\n");
  return true;
}

bool FileCache::GetCacheDirect(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh, uint8_t** buffer,
                               uint32_t* size) {
  // Buffer and size must agree: both empty to have the buffer allocated, or both set to use the
  // caller's.
  if (!m_Initialised || !buffer || !size || (*buffer && *size == 0) || (!*buffer && *size != 0)) return false;
  const std::u16string key = MakeCacheKey(path, timeLow, timeHigh);
  const std::u16string name(path);
  Held table(this, m_TableMutex, m_TableGuard);
  if (!KeepIndexWhole()) return false;
  uint32_t version = 0;
  uint32_t index = 0;
  uint32_t entrySize = 0;
  // Expecting 0 asks only whether the two versions are equal, that is, whether no store is under
  // way. The version noted next is what the check after the read compares with.
  if (!m_pManager->CheckVersion(key.c_str(), 0)) {
    PhotoLog(u"FileCache - GetCacheDirect : %s CheckVersion() NG !", name.c_str());
    return false;
  }
  if (!m_pManager->GetVersion(key.c_str(), &version)) {
    PhotoLog(u"FileCache - GetCacheDirect : Can't Get Version0 !");
    return false;
  }
  // A fetch counts as a use: it makes the entry the newest, so Add replaces it last.
  if (!m_pManager->Modify(key.c_str())) {
    PhotoLog(u"FileCache - GetCacheDirect : Find %s not found in Table !", name.c_str());
    return false;
  }
  entrySize = m_pManager->GetCacheSizeAndIndex(key.c_str(), &index);
  if (entrySize == 0) {
    PhotoLog(u"FileCache - GetCacheSizeAndIndex : %s NG", name.c_str());
    return false;
  }
  table.Release();

  // Noted now because *buffer is no longer null afterwards. The failure path frees only a buffer
  // made here; the caller's stays with the caller, though its contents may have changed.
  const bool allocated = !*buffer;
  if (allocated) {
    *buffer = static_cast<uint8_t*>(CountedAlloc(entrySize));
    if (!*buffer) return false;
    std::memset(*buffer, 0, entrySize);
    *size = entrySize;
  } else if (*size != entrySize) {
    PhotoLog(u"FileCache - GetCacheDirect : Buffer size and Cache Size different !");
    return false;
  }
  const auto fail = [&] {
    if (allocated) {
      CountedFree(*buffer);
      *buffer = nullptr;
      *size = 0;
    }
    return false;
  };
  if (!LoadOneFile(index, m_SlotSize, *buffer, entrySize)) {
    PhotoLog(u"FileCache@ - LoadOneFile() : Read Cache Failed\n");
    return fail();
  }
  PauseHere(Pause::AfterSlotRead);
  table.Lock();
  // Catches a store that overlapped the read: one still running leaves the versions unequal, a
  // finished one has changed them, and if the slot went to another key this key is no longer
  // found.
  if (!KeepIndexWhole() || !m_pManager->CheckVersion(key.c_str(), version)) {
    PhotoLog(u"FileCache - GetCacheDirect : check version and find cache maybe change !");
    return fail();
  }
  return true;
}
