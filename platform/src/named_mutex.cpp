// named_mutex.cpp - mutexes named across processes: a lock the kernel holds on a file named after the
// mutex, and the hand-over of the mutex between the threads of one process.
//
// Names belong to the device: the key of a mutex is the absolute device root, a NUL and the name,
// so the programs of one device root share a name and those of another root (another device, or
// another test) do not. The file's name is "tessel7-<uid>-mutex-<hash>-<readable part>": a 64-bit
// hash of the UTF-16 key and the name's first units with everything but ASCII letters, digits, '-'
// and '.' turned into '_', so any name makes a valid file name.
//
// The files are in the folder ".mutexes" of the device root (MutexFolder). When the root has no such
// folder to offer, there is no named mutex, as on a full disk: the mutex is not valid and a line on
// the debug output says why. Nothing is ever kept outside the root.
//
// The kernel holds the mutex: an open file description lock on byte 0 of the file, held exclusively
// while a thread of the process owns the mutex, and dropped by the kernel when the description
// closes, so when its process dies. Byte 1 carries a shared lock for every process that has the name
// open, so one that can lock it exclusively is alone: an opener that is alone starts the name afresh
// (it is new, or only dead processes had it), a closer that is alone removes the name. Nothing the
// lock rests on is in the file. Its one byte of content says whether a holder died holding it (set
// while the mutex is held, cleared when it is released), so bytes another process writes there give
// at worst an Abandoned that was not, or the reverse; a file cut short or grown changes nothing.
// The file is opened never through a link and never waited on (a FIFO), and used only while it is a
// regular file of this user with one link (a hard link to a file elsewhere loses its name to a new
// file; the file elsewhere is never written). Once the kernel's lock is taken, the name must still
// lead to the file: one that another process removed or replaced (by a folder, a FIFO, a link or
// another file) makes the mutex fail and say so, and a handle opened afterwards opens the name anew.
//
// Two open file descriptions of one process exclude each other, and the mutex is recursive for its
// owning thread through any handle: a process therefore has one Entry per name, shared by its
// handles, holding one description of the file, the owning thread and its depth. The threads of the
// process take turns on the entry, and the one that owns it holds the kernel's lock. A thread that
// ends owning mutexes leaves them abandoned: the kernel's lock is released with the mark still set.
// A forked child keeps none of its parent's mutexes: the handles it inherits fail there, and those
// it opens are its own.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MutexFolder.h"
#include "UniqueFd.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadablePartLength = 48;
constexpr int kOpenAttempts = 100;  // starting again after a removal by the last closer
constexpr off_t kHeldByte = 0;      // locked exclusively by the process whose thread owns the mutex
constexpr off_t kOpenByte = 1;      // locked shared by every process that has the name open
constexpr char kHeldMark = 'H';     // the file's first byte while the mutex is held
// A timed wait asks the kernel again after these pauses, each twice the last, up to the longest.
constexpr std::chrono::milliseconds kFirstPause{1}, kLongestPause{10};

// The device root (absolute, as the programs this process starts are given it), a NUL, the name.
std::u16string DeviceKey(std::u16string_view name) {
  std::error_code ignored;
  std::u16string key = Utf8ToUtf16(std::filesystem::absolute(files::DeviceRoot(), ignored).string());
  key += u'\0';
  key += name;
  return key;
}

std::string FileName(std::u16string_view key, std::u16string_view name) {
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

// Sets this open file description's lock on one byte of the file (F_UNLCK takes it away); `wait`
// blocks until the lock is granted.
bool LockByte(int fd, off_t byte, short type, bool wait = false) {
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

// Whether `path`, as it leads now, names the file open as `fd`.
bool Names(const std::string& path, int fd) {
  struct stat named, opened;
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

class Entry;

// The process's entries by key, never destroyed (handles may close while the process exits). Its
// lock is held across a fork, so that a child finds the map whole.
struct Registry {
  std::mutex lock;
  std::map<std::u16string, std::weak_ptr<Entry>> entries;
};

Registry& TheRegistry() {
  static Registry* const registry = [] {
    auto* made = new Registry;
    pthread_atfork([] { TheRegistry().lock.lock(); }, [] { TheRegistry().lock.unlock(); },
                   [] { TheRegistry().lock.unlock(); });
    return made;
  }();
  return *registry;
}

// The mutexes a thread owns; those it still owns when it ends are left abandoned.
class ThreadHolds {
 public:
  ~ThreadHolds();
  // Makes room for one more, so that Add cannot fail once a mutex is taken.
  void Reserve() { m_entries.reserve(m_entries.size() + 1); }
  void Add(std::shared_ptr<Entry> entry) { m_entries.push_back(std::move(entry)); }
  std::shared_ptr<Entry> Remove(const Entry* entry) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const std::shared_ptr<Entry>& held) { return held.get() == entry; });
    if (found == m_entries.end()) return nullptr;
    std::shared_ptr<Entry> removed = std::move(*found);
    m_entries.erase(found);
    return removed;
  }

 private:
  const uint32_t m_thread = CurrentThreadId();
  std::vector<std::shared_ptr<Entry>> m_entries;
};

thread_local ThreadHolds t_holds;

// A name's mutex in this process (or an unnamed mutex): its file, its owning thread and the turns of
// the process's threads.
class Entry : public std::enable_shared_from_this<Entry> {
 public:
  explicit Entry(std::u16string_view name) : m_name(name) {}
  ~Entry();
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  // Opens the name's file under `key`; false when there is no mutex (the debug output says why).
  bool Open(std::u16string key);
  void Registered() { m_registered = true; }

  const std::u16string& Name() const { return m_name; }
  bool Ours() const { return m_pid == getpid(); }  // false in a forked child
  bool Lost() const { return m_lost.load(); }
  bool AlreadyExisted() const { return m_alreadyExisted; }  // when it opened the file

  WaitResult Lock(uint32_t timeoutMs);
  bool Unlock();
  // The thread ended: what it owns is released, as abandoned.
  void Abandon(uint32_t thread);

 private:
  WaitResult Take(std::optional<Clock::time_point> deadline, bool& abandoned);
  void Give(bool clearMark);
  void Lose();

  const pid_t m_pid = getpid();
  const std::u16string m_name;
  std::u16string m_key;  // empty for an unnamed mutex
  std::optional<MutexFolder> m_folder;
  std::string m_file, m_path;  // the file's name in the folder, its path from the root
  host::UniqueFd m_fd;         // invalid for an unnamed mutex
  bool m_alreadyExisted = false;
  bool m_registered = false;
  std::atomic<bool> m_lost{false};  // the name no longer leads to the file

  std::mutex m_lock;
  std::condition_variable m_turn;  // the mutex was given up
  bool m_claimed = false;          // a thread owns it or is taking the kernel's lock
  uint32_t m_owner = 0;            // the owning thread's CurrentThreadId, else 0
  uint32_t m_depth = 0;
  bool m_abandoned = false;  // its owning thread ended owning it
};

ThreadHolds::~ThreadHolds() {
  for (const auto& entry : m_entries) entry->Abandon(m_thread);
}

bool Entry::Open(std::u16string key) {
  m_key = std::move(key);
  m_folder.emplace();
  if (!m_folder->Valid()) {
    Trace(m_name, m_folder->Refusal(), m_folder->Error());
    return false;
  }
  m_file = FileName(m_key, m_name);
  m_path = m_folder->PathOf(m_file);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    host::UniqueFd fd(m_folder->Open(m_file));
    if (!fd) {
      const int error = errno;
      Trace(m_name,
            error == ENOSPC  ? u"no room for the mutex's file on the device root's disk"
            : error == ELOOP ? u"the mutex's file is a link"
                             : u"cannot open the mutex's file",
            error);
      return false;
    }
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) {
      Trace(m_name, u"cannot read the mutex's file", errno);
      return false;
    }
    if (st.st_uid != geteuid()) {
      Trace(m_name, u"the mutex's file belongs to another user", EACCES);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      Trace(m_name, u"the mutex's file is not a regular file", EINVAL);
      return false;
    }
    if (st.st_nlink > 1) {
      Trace(m_name, u"the mutex's file has other links: it is made anew", EMLINK);
      m_folder->Remove(m_file);
      continue;
    }
    // Neither lock is granted while a closer that is alone removes the name: it is opened again.
    const bool alone = LockByte(fd.Get(), kOpenByte, F_WRLCK);
    if (!alone && !LockByte(fd.Get(), kOpenByte, F_RDLCK)) {
      std::this_thread::sleep_for(kFirstPause);
      continue;
    }
    if (!Names(m_path, fd.Get())) continue;  // removed before the lock was granted
    if (alone) {
      // Only dead processes had it, if any: what they left is of no one living.
      const char clear = 0;
      if (pwrite(fd.Get(), &clear, 1, kHeldByte) != 1) {
        const int error = errno;
        Trace(m_name,
              error == ENOSPC ? u"no room for the mutex's file on the device root's disk"
                              : u"cannot write the mutex's file",
              error);
        return false;
      }
      LockByte(fd.Get(), kOpenByte, F_RDLCK);  // trades the exclusive lock for a shared one
    }
    m_alreadyExisted = !alone;
    m_fd = std::move(fd);
    return true;
  }
  Trace(m_name, u"the mutex's file keeps being removed", EAGAIN);
  return false;
}

Entry::~Entry() {
  if (!Ours() || !m_fd) return;  // a forked child leaves its parent's name be
  // The last closer removes the name, unless it no longer leads to this file.
  if (LockByte(m_fd.Get(), kOpenByte, F_WRLCK) && Names(m_path, m_fd.Get())) m_folder->Remove(m_file);
  if (!m_registered) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const auto slot = registry.entries.find(m_key);
  if (slot != registry.entries.end() && slot->second.expired()) registry.entries.erase(slot);
}

WaitResult Entry::Lock(uint32_t timeoutMs) {
  std::optional<Clock::time_point> deadline;
  if (timeoutMs != kInfinite) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const uint32_t me = CurrentThreadId();
  t_holds.Reserve();
  std::unique_lock<std::mutex> guard(m_lock);
  if (m_owner == me) {
    ++m_depth;
    return WaitResult::Acquired;
  }
  const auto free = [&] { return !m_claimed; };
  if (!deadline) {
    m_turn.wait(guard, free);
  } else if (!m_turn.wait_until(guard, *deadline, free)) {
    return WaitResult::Timeout;
  }
  if (Lost()) return WaitResult::Failed;  // said when it was found
  m_claimed = true;
  bool markedHeld = false;
  if (m_fd) {
    guard.unlock();
    const WaitResult taken = Take(deadline, markedHeld);
    guard.lock();
    if (taken != WaitResult::Acquired) {
      m_claimed = false;
      guard.unlock();
      m_turn.notify_all();
      return taken;
    }
  }
  m_owner = me;
  m_depth = 1;
  t_holds.Add(shared_from_this());
  return std::exchange(m_abandoned, false) || markedHeld ? WaitResult::Abandoned : WaitResult::Acquired;
}

// Takes the kernel's lock for the thread that claimed the mutex; `abandoned` tells whether the
// last holder died holding it.
WaitResult Entry::Take(std::optional<Clock::time_point> deadline, bool& abandoned) {
  const int fd = m_fd.Get();
  if (!deadline) {
    if (!LockByte(fd, kHeldByte, F_WRLCK, true)) {
      Trace(m_name, u"cannot lock the mutex's file", errno);
      return WaitResult::Failed;
    }
  } else {
    for (std::chrono::milliseconds pause = kFirstPause; !LockByte(fd, kHeldByte, F_WRLCK);
         pause = std::min(pause * 2, kLongestPause)) {
      if (errno != EAGAIN && errno != EACCES) {
        Trace(m_name, u"cannot lock the mutex's file", errno);
        return WaitResult::Failed;
      }
      const Clock::time_point now = Clock::now();
      if (now >= *deadline) return WaitResult::Timeout;
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, *deadline - now));
    }
  }
  if (!Names(m_path, fd)) {
    LockByte(fd, kHeldByte, F_UNLCK);
    Lose();
    return WaitResult::Failed;
  }
  char mark = 0;
  abandoned = pread(fd, &mark, 1, kHeldByte) == 1 && mark == kHeldMark;
  // Without the mark (a full disk), a holder that dies is not heard of: the mutex still works.
  if (pwrite(fd, &kHeldMark, 1, kHeldByte) != 1) Trace(m_name, u"cannot mark the mutex's file as held", errno);
  return WaitResult::Acquired;
}

// Gives up the kernel's lock, the mark cleared unless the owner died.
void Entry::Give(bool clearMark) {
  if (!m_fd) return;
  const char clear = 0;
  // Should the mark stay (a write error), the next holder hears of a death that was not: no worse.
  if (clearMark) {
    [[maybe_unused]] const ssize_t written = pwrite(m_fd.Get(), &clear, 1, kHeldByte);
  }
  LockByte(m_fd.Get(), kHeldByte, F_UNLCK);
}

void Entry::Lose() {
  if (!m_lost.exchange(true))
    Trace(m_name, u"the mutex's file was removed or replaced by another process; the mutex no longer works",
          ESTALE);
}

bool Entry::Unlock() {
  const uint32_t me = CurrentThreadId();
  std::shared_ptr<Entry> released;  // let go of after the entry's lock
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_owner != me || m_depth == 0) return false;
    if (--m_depth > 0) return true;
    Give(true);
    m_owner = 0;
    m_claimed = false;
    released = t_holds.Remove(this);
  }
  m_turn.notify_all();
  return true;
}

void Entry::Abandon(uint32_t thread) {
  if (!Ours()) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_owner != thread) return;
    Give(false);  // whoever takes it next, in any process, hears that its holder died
    m_owner = 0;
    m_depth = 0;
    m_claimed = false;
    m_abandoned = !m_fd;  // a named mutex's file keeps the mark, for every process
  }
  m_turn.notify_all();
}

// The process's entry for the name, opened when it has none yet; null when there is no mutex.
// `alreadyExisted` tells whether some handle, of this process or another, had it open.
std::shared_ptr<Entry> OpenEntry(std::u16string_view name, bool& alreadyExisted) {
  auto made = std::make_shared<Entry>(name);
  if (name.empty()) return made;
  std::u16string key = DeviceKey(name);
  Registry& registry = TheRegistry();
  std::shared_ptr<Entry> found;  // one of no use is let go of after the registry's lock
  std::lock_guard<std::mutex> guard(registry.lock);
  std::weak_ptr<Entry>& slot = registry.entries[key];
  found = slot.lock();
  if (found && found->Ours() && !found->Lost()) {
    alreadyExisted = true;
    return found;
  }
  if (!made->Open(std::move(key))) return nullptr;
  made->Registered();
  alreadyExisted = made->AlreadyExisted();
  slot = made;
  return made;
}

}  // namespace

struct NamedMutex::Impl {
  std::shared_ptr<Entry> entry;  // null when there is no mutex
  bool alreadyExisted = false;
  // What was taken through this handle, so that closing it can give it back.
  std::atomic<uint32_t> holder{0};  // CurrentThreadId of the last thread that locked through it
  std::atomic<uint32_t> depth{0};
};

NamedMutex::NamedMutex(std::u16string_view name) : m_impl(std::make_unique<Impl>()) {
  m_impl->entry = OpenEntry(name, m_impl->alreadyExisted);
}

NamedMutex::~NamedMutex() {
  Entry* entry = m_impl->entry.get();
  if (!entry || !entry->Ours() || m_impl->depth.load() == 0) return;
  if (m_impl->holder.load() == CurrentThreadId()) {
    for (uint32_t n = m_impl->depth.load(); n > 0; --n) entry->Unlock();
  } else {
    // The other thread keeps it until it lets go or ends.
    DebugOutput(FormatString(u"NamedMutex \"%s\": closed while thread %u holds it\n", entry->Name().c_str(),
                             m_impl->holder.load()));
  }
}

bool NamedMutex::Valid() const {
  const Entry* entry = m_impl->entry.get();
  return entry && entry->Ours() && !entry->Lost();
}

bool NamedMutex::AlreadyExisted() const { return m_impl->alreadyExisted; }

WaitResult NamedMutex::Lock(uint32_t timeoutMs) {
  Entry* entry = m_impl->entry.get();
  if (!entry) return WaitResult::Failed;
  if (!entry->Ours()) {
    Trace(entry->Name(), u"the handle was opened by the process this one was forked from", EBADF);
    return WaitResult::Failed;
  }
  const WaitResult result = entry->Lock(timeoutMs);
  if (result == WaitResult::Acquired || result == WaitResult::Abandoned) {
    const uint32_t me = CurrentThreadId();
    if (m_impl->holder.load() == me) {
      m_impl->depth.fetch_add(1);
    } else {
      m_impl->holder.store(me);
      m_impl->depth.store(1);
    }
  }
  return result;
}

bool NamedMutex::Unlock() {
  Entry* entry = m_impl->entry.get();
  if (!entry || !entry->Ours()) return false;
  // Counted down before the release: once released, another thread may lock through this handle.
  const bool counted = m_impl->holder.load() == CurrentThreadId() && m_impl->depth.load() > 0;
  if (counted) m_impl->depth.fetch_sub(1);
  if (entry->Unlock()) return true;
  if (counted) m_impl->depth.fetch_add(1);
  return false;
}

}  // namespace platform
