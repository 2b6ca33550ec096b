// named_mutex.cpp - mutexes named across processes: a robust, process-shared, recursive pthread mutex
// in a POSIX shared-memory object named after the mutex.
//
// Names belong to the device: the key of a mutex is the absolute device root, a NUL and the name,
// so the programs of one device root share a name and those of another root (another device, or
// another test) do not. The object's name is "tessel7-<uid>-mutex-<hash>-<readable part>": a
// 64-bit hash of the UTF-16 key and the name's first units with everything but ASCII letters,
// digits, '-' and '.' turned into '_', so any name makes a valid object name. The object also keeps
// the full key, and an opener whose key differs (a hash collision) fails rather than sharing the
// wrong mutex.
//
// The objects are files in the folder ".mutexes" of the device root, made private to the user
// (0700), so that no other user can take a name first: in a folder anyone may write to, a name
// that can be worked out can be taken, and the mutex would be lost to its programs. The folder is
// held open while a mutex lives and every object is opened in it, never through a link. When the
// root has no such folder to offer (no root folder, ".mutexes" a file, a link or another user's, no
// permission to make it), there is no named mutex, as on a full disk: the mutex is not valid and a
// line on the debug output says why. Nothing is ever kept outside the root.
//
// Life of the object, guarded by open-file-description locks on two bytes of it:
// - byte 0, held exclusively for the short time of opening or closing a handle, orders those steps
//   between processes;
// - byte 1 carries a shared lock for every open handle, so a handle that can lock it exclusively
//   is alone. Locks go when their process dies, so dead processes never count.
// An opener that is alone sets the object up afresh (it is new, or only dead processes had it); two
// processes creating it at once are therefore safe, and so is a creator that died half-way. A
// closer that is alone marks the object retired and removes the name; an opener that opened the
// name just before the removal finds it retired and starts again. An object with other links (a
// hard link to a file elsewhere) is never written: its name is removed and a new object made.
//
// Another process of the user can cut an object short while it is mapped. The mapping is fenced
// (MappingFence): the mutex then stops working, each use fails and says so once, and the object's
// pages stay mapped for the life of the process, since the robust lists of its threads may point
// into them.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "MappingFence.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/thread.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {
namespace {

constexpr uint32_t kMagic = 0x5437'4D03;  // "T7M" and the layout's version
constexpr size_t kReadablePartLength = 48;
constexpr int kOpenAttempts = 100;  // starting again after a removal by the last closer

// The shared object: this header, then the key's UTF-16 units.
struct Shared {
  std::atomic<uint32_t> magic;    // kMagic once set up
  std::atomic<uint32_t> retired;  // set by the last closer before it removes the name
  uint32_t keyLength;
  pthread_mutex_t mutex;
  // The holder's system-wide thread id and its depth, written only by the holder, so that a thread
  // that does not hold the mutex is refused without asking the mutex to release it.
  std::atomic<pid_t> ownerThread;
  uint32_t ownerDepth;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the shared flags must be address-free");
static_assert(std::atomic<pid_t>::is_always_lock_free, "the shared flags must be address-free");

size_t SharedSize(std::u16string_view key) { return sizeof(Shared) + key.size() * sizeof(char16_t); }
char16_t* SharedKey(Shared* shared) { return reinterpret_cast<char16_t*>(shared + 1); }

// The device root (absolute, as the programs this process starts are given it), a NUL, the name.
std::u16string DeviceKey(std::u16string_view name) {
  std::error_code ignored;
  std::u16string key = Utf8ToUtf16(std::filesystem::absolute(files::DeviceRoot(), ignored).string());
  key += u'\0';
  key += name;
  return key;
}

std::string ObjectName(std::u16string_view key, std::u16string_view name) {
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a over the units' bytes
  for (char16_t c : key) {
    for (int shift : {0, 8}) {
      hash ^= (c >> shift) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  }
  std::string readable;
  for (char16_t c : name.substr(0, kReadablePartLength)) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'-' || c == u'.';
    readable += plain ? static_cast<char>(c) : '_';
  }
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "tessel7-%u-mutex-%016llx-", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(hash));
  return prefix + readable;
}

void Trace(std::u16string_view name, const char16_t* what, int error) {
  DebugOutput(FormatString(u"NamedMutex \"%s\": %s (%hs)\n", std::u16string(name).c_str(), what,
                           std::strerror(error)));
}

// Where the named objects live: the device root's folder ".mutexes", this user's alone, held open.
class ObjectFolder {
 public:
  // Opens (making it when missing) the folder; Valid() is false when the root has none to offer,
  // and the reason has gone to the debug output under the mutex's name.
  explicit ObjectFolder(std::u16string_view mutexName) : m_fd(OpenFolder(mutexName)) {}
  ~ObjectFolder() {
    if (m_fd >= 0) close(m_fd);
  }
  ObjectFolder(const ObjectFolder&) = delete;
  ObjectFolder& operator=(const ObjectFolder&) = delete;

  bool Valid() const { return m_fd >= 0; }
  int Open(const std::string& object) const {
    return openat(m_fd, object.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  void Remove(const std::string& object) const { unlinkat(m_fd, object.c_str(), 0); }

 private:
  static constexpr const char* kFolder = ".mutexes";

  static int OpenFolder(std::u16string_view mutexName) {
    std::error_code ignored;
    const std::string root = std::filesystem::absolute(files::DeviceRoot(), ignored).string();
    const int rootFolder = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFolder < 0) {
      Trace(mutexName, u"the device root is not a folder", errno);
      return -1;
    }
    if (mkdirat(rootFolder, kFolder, 0700) != 0 && errno != EEXIST) {
      Trace(mutexName, u"cannot make the folder \".mutexes\" in the device root", errno);
      close(rootFolder);
      return -1;
    }
    const int folder = openat(rootFolder, kFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    close(rootFolder);
    if (folder < 0) {
      Trace(mutexName,
            error == ELOOP || error == ENOTDIR ? u"\".mutexes\" in the device root is not a folder of the root"
                                               : u"cannot open the folder \".mutexes\" of the device root",
            error);
      return -1;
    }
    struct stat st;
    const char16_t* refusal = nullptr;
    int reason = 0;
    if (fstat(folder, &st) != 0) {
      refusal = u"cannot read the folder \".mutexes\" of the device root", reason = errno;
    } else if (st.st_uid != geteuid()) {
      refusal = u"the folder \".mutexes\" of the device root belongs to another user", reason = EACCES;
    } else if ((st.st_mode & 0077) != 0 && fchmod(folder, 0700) != 0) {
      refusal = u"cannot keep the folder \".mutexes\" of the device root to this user", reason = errno;
    }
    if (!refusal) return folder;
    close(folder);
    Trace(mutexName, refusal, reason);
    return -1;
  }

  const int m_fd;
};

bool InitialiseMutex(pthread_mutex_t* mutex, bool shared) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_setpshared(&attr, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE) == 0 &&
            pthread_mutex_init(mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return ok;
}

constexpr off_t kOrderByte = 0;
constexpr off_t kOpenByte = 1;

// Locks one byte of the object for this open file description. `wait` blocks until granted.
bool LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  int rc;
  do rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

enum class Attached { Ok, Retired, Failed };

// Waits for the mutex until `deadline` on the monotonic clock. ThreadSanitizer does not follow
// pthread_mutex_clocklock by itself, so under it the wait is announced as a try-lock.
int LockUntil(pthread_mutex_t* mutex, const timespec& deadline) {
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
  const int rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
  const bool held = rc == 0 || rc == EOWNERDEAD;
  __tsan_mutex_post_lock(mutex, __tsan_mutex_try_lock | (held ? 0 : __tsan_mutex_try_lock_failed), 0);
  return rc;
#else
  return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

}  // namespace

struct NamedMutex::Impl {
  std::u16string name;
  std::u16string key;
  std::optional<ObjectFolder> folder;
  std::string object;  // its file's name in the folder
  int fd = -1;
  pid_t pid = getpid();
  Shared* shared = nullptr;
  size_t size = 0;
  std::unique_ptr<MappingFence> fence;  // of a shared object's mapping
  std::atomic<bool> damageTold{false};
  bool alreadyExisted = false;
  // What was taken through this object, so that closing it can give it back.
  std::atomic<uint32_t> holder{0};  // CurrentThreadId of the last thread that locked through it
  std::atomic<uint32_t> depth{0};

  void Open();
  Attached Attach(int fd);
  bool Damaged();
  void NoteLocked(bool abandoned);
  bool Release();
  void Close();
};

void NamedMutex::Impl::Open() {
  if (!name.empty()) key = DeviceKey(name);
  size = SharedSize(key);
  if (name.empty()) {
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return Trace(name, u"no memory", errno);
    shared = static_cast<Shared*>(memory);
    if (!InitialiseMutex(&shared->mutex, false)) {
      munmap(memory, size);
      shared = nullptr;
      return Trace(name, u"cannot set up the mutex", EINVAL);
    }
    return;
  }
  folder.emplace(name);
  if (!folder->Valid()) return;
  object = ObjectName(key, name);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int handle = folder->Open(object);
    if (handle < 0) return Trace(name, u"cannot open the shared object", errno);
    const Attached result = Attach(handle);
    if (result == Attached::Ok) {
      fd = handle;
      return;
    }
    close(handle);  // drops its locks
    if (result == Attached::Failed) return;
  }
  Trace(name, u"the shared object keeps being removed", EAGAIN);
}

// Called with the object open; leaves it locked as an open handle when Ok.
Attached NamedMutex::Impl::Attach(int handle) {
  if (!LockByte(handle, kOrderByte, F_WRLCK, true)) {
    Trace(name, u"cannot lock the shared object", errno);
    return Attached::Failed;
  }
  struct stat st;
  if (fstat(handle, &st) != 0) {
    Trace(name, u"cannot read the shared object", errno);
    return Attached::Failed;
  }
  if (st.st_uid != geteuid()) {
    Trace(name, u"the shared object belongs to another user", EACCES);
    return Attached::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    Trace(name, u"the shared object is not a file", EINVAL);
    return Attached::Failed;
  }
  if (st.st_nlink != 1) {
    Trace(name, u"the shared object has other links: it is made anew", EMLINK);
    folder->Remove(object);
    return Attached::Retired;
  }
  const bool alone = LockByte(handle, kOpenByte, F_WRLCK, false);
  if (alone && static_cast<size_t>(st.st_size) > size && ftruncate(handle, static_cast<off_t>(size)) != 0) {
    Trace(name, u"cannot size the shared object", errno);
    return Attached::Failed;
  }
  // The object's room is reserved before it is mapped: a page without room on a full disk would
  // fault when touched. (posix_fallocate reports its error itself, errno untouched.)
  if (alone) {
    const int error = posix_fallocate(handle, 0, static_cast<off_t>(size));
    if (error != 0) {
      Trace(name, error == ENOSPC ? u"no room for the shared object on the device root's disk"
                                  : u"cannot size the shared object",
            error);
      return Attached::Failed;
    }
  }
  if (!alone && static_cast<size_t>(st.st_size) != size) {
    Trace(name, u"another name has the shared object", EEXIST);
    return Attached::Failed;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
  if (memory == MAP_FAILED) {
    Trace(name, u"cannot map the shared object", errno);
    return Attached::Failed;
  }
  fence = MappingFence::Guard(memory, size, PROT_READ | PROT_WRITE);
  if (!fence) {
    munmap(memory, size);
    Trace(name, u"too many shared objects are mapped", ENOMEM);
    return Attached::Failed;
  }
  Shared* block = static_cast<Shared*>(memory);
  const auto release = [&](Attached result) {
    fence.reset();
    munmap(memory, size);
    return result;
  };
  if (block->magic.load() == kMagic && block->retired.load()) return release(Attached::Retired);
  if (alone) {
    // New, or only dead processes had it: start afresh, as if it had just been made.
    block->magic.store(0);
    block->retired.store(0);
    block->keyLength = static_cast<uint32_t>(key.size());
    std::memcpy(SharedKey(block), key.data(), key.size() * sizeof(char16_t));
    if (!InitialiseMutex(&block->mutex, true)) {
      Trace(name, u"cannot set up the mutex", EINVAL);
      return release(Attached::Failed);
    }
    block->magic.store(kMagic);
    LockByte(handle, kOpenByte, F_RDLCK, false);  // trades this handle's exclusive lock for a shared one
  } else if (block->magic.load() != kMagic || block->keyLength != key.size() ||
             std::memcmp(SharedKey(block), key.data(), key.size() * sizeof(char16_t)) != 0) {
    Trace(name, u"another name has the shared object", EEXIST);
    return release(Attached::Failed);
  } else if (!LockByte(handle, kOpenByte, F_RDLCK, false)) {
    Trace(name, u"cannot lock the shared object", errno);
    return release(Attached::Failed);
  }
  if (fence->Damaged()) {
    Trace(name, u"the shared object was cut short while it was opened", EIO);
    return release(Attached::Failed);
  }
  alreadyExisted = !alone;
  LockByte(handle, kOrderByte, F_UNLCK, false);
  shared = block;
  return Attached::Ok;
}

// Whether the shared object was cut short under its mapping; said once.
bool NamedMutex::Impl::Damaged() {
  if (!fence || !fence->Damaged()) return false;
  if (!damageTold.exchange(true))
    Trace(name, u"the shared object was cut short by another process; the mutex no longer works", EIO);
  return true;
}

void NamedMutex::Impl::NoteLocked(bool abandoned) {
  const pid_t thread = gettid();
  if (!abandoned && shared->ownerThread.load() == thread) {
    ++shared->ownerDepth;
  } else {
    shared->ownerThread.store(thread);
    shared->ownerDepth = 1;
  }
  const uint32_t me = CurrentThreadId();
  if (holder.load() == me) {
    depth.fetch_add(1);
  } else {
    holder.store(me);
    depth.store(1);
  }
}

void NamedMutex::Impl::Close() {
  if (!shared) return;
  // Pages of a damaged object may hold links of this process's robust lists.
  bool keepMapping = Damaged();
  if (depth.load() > 0 && !keepMapping) {
    if (holder.load() == CurrentThreadId()) {
      for (uint32_t n = depth.load(); n > 0; --n) Release();
    } else {
      // Another thread of this process holds it through this object: its robust list points into
      // the mapping, which must therefore stay.
      keepMapping = true;
      DebugOutput(FormatString(u"NamedMutex \"%s\": closed while thread %u holds it\n", name.c_str(),
                               holder.load()));
    }
  }
  // A forked child shares the parent's locks through the inherited descriptor: it leaves them be.
  if (fd >= 0 && pid == getpid() && LockByte(fd, kOrderByte, F_WRLCK, true) &&
      LockByte(fd, kOpenByte, F_WRLCK, false)) {
    shared->retired.store(1);
    folder->Remove(object);
  }
  keepMapping = keepMapping || Damaged();
  fence.reset();
  if (!keepMapping) munmap(shared, size);
  if (fd >= 0) close(fd);
  shared = nullptr;
  fd = -1;
}

NamedMutex::NamedMutex(std::u16string_view name) : m_impl(std::make_unique<Impl>()) {
  m_impl->name = name;
  m_impl->Open();
}

NamedMutex::~NamedMutex() { m_impl->Close(); }

bool NamedMutex::Valid() const { return m_impl->shared != nullptr && !m_impl->Damaged(); }

bool NamedMutex::AlreadyExisted() const { return m_impl->alreadyExisted; }

WaitResult NamedMutex::Lock(uint32_t timeoutMs) {
  if (!m_impl->shared || m_impl->Damaged()) return WaitResult::Failed;
  pthread_mutex_t* mutex = &m_impl->shared->mutex;
  int rc;
  if (timeoutMs == kInfinite) {
    rc = pthread_mutex_lock(mutex);
  } else if (timeoutMs == 0) {
    rc = pthread_mutex_trylock(mutex);
  } else {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
    rc = LockUntil(mutex, deadline);
  }
  if (m_impl->Damaged()) return WaitResult::Failed;  // whatever the zero pages said
  switch (rc) {
    case 0:
      m_impl->NoteLocked(false);
      return WaitResult::Acquired;
    case EOWNERDEAD:
      // The previous holder died with it: the caller owns it now, and it is usable again.
      pthread_mutex_consistent(mutex);
      m_impl->NoteLocked(true);
      return WaitResult::Abandoned;
    case EBUSY:
    case ETIMEDOUT:
      return WaitResult::Timeout;
    default:
      Trace(m_impl->name, u"cannot lock", rc);
      return WaitResult::Failed;
  }
}

bool NamedMutex::Unlock() { return m_impl->shared && !m_impl->Damaged() && m_impl->Release() && !m_impl->Damaged(); }

bool NamedMutex::Impl::Release() {
  if (shared->ownerThread.load() != gettid()) return false;
  // Counted down before the release: once released, another thread may lock it.
  const bool counted = holder.load() == CurrentThreadId() && depth.load() > 0;
  if (counted) depth.fetch_sub(1);
  const bool last = --shared->ownerDepth == 0;
  if (last) shared->ownerThread.store(0);
  if (pthread_mutex_unlock(&shared->mutex) == 0) return true;
  if (last) shared->ownerThread.store(gettid());
  ++shared->ownerDepth;
  if (counted) depth.fetch_add(1);
  return false;
}

}  // namespace platform
