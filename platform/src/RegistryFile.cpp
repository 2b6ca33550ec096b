// RegistryFile.cpp - reads the registry file when it changed, and replaces it atomically under a
// file lock.
#include "RegistryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "RegistryText.h"
#include "RootWalk.h"
#include "platform/files.h"
#include "platform/text.h"

namespace platform::registry {
namespace {

constexpr mode_t kPrivateMode = 0600;

// How far the file system's clock may lag behind the real-time clock or step at once: a file
// modified within this time of a check may carry the time that the check already saw.
constexpr int64_t kClockStepNs = 100'000'000;

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::string Describe(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Where the registry's name leads: through a link inside the folder to what it names.
files::detail::RootWalk WalkToFile(const std::string& folder) {
  return files::detail::RootWalk(folder, u"\\" + Utf8ToUtf16(RegistryFile::kFileName), true);
}

}  // namespace

bool RegistryFile::Stamp::operator==(const Stamp& o) const {
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
         Nanoseconds(modified) == Nanoseconds(o.modified) && Nanoseconds(changed) == Nanoseconds(o.changed);
}

RegistryFile::RegistryFile(std::string folder) : m_folder(std::move(folder)), m_path(m_folder + "/" + kFileName) {}

RegistryFile::~RegistryFile() { Unlock(); }

RegistryFile::Stamp RegistryFile::StampOf(const struct stat* info) {
  Stamp stamp;
  if (!info) return stamp;
  stamp.exists = true;
  stamp.device = info->st_dev;
  stamp.inode = info->st_ino;
  stamp.size = info->st_size;
  stamp.modified = info->st_mtim;
  stamp.changed = info->st_ctim;
  return stamp;
}

bool RegistryFile::MayHaveChangedUnseen() const {
  if (!m_stamp.exists) return false;
  const int64_t latest = std::max(Nanoseconds(m_stamp.modified), Nanoseconds(m_stamp.changed));
  return latest + kClockStepNs >= Nanoseconds(m_checked);
}

RegistryFile::Digest RegistryFile::DigestOf(const std::string& text) {
  return {text.size(), std::hash<std::string>()(text)};
}

void RegistryFile::Remember(const Stamp& stamp, const Digest& digest) {
  m_known = true;
  m_stamp = stamp;
  m_digest = digest;
  clock_gettime(CLOCK_REALTIME, &m_checked);
}

std::optional<std::string> RegistryFile::ReadIfChanged(std::string* error) {
  struct stat info;
  const bool exists = stat(m_path.c_str(), &info) == 0;
  Stamp stamp = StampOf(exists ? &info : nullptr);
  if (m_known && stamp == m_stamp && !MayHaveChangedUnseen()) return std::nullopt;

  std::string text;
  // A failure is reported once, until the file changes again; a regular file (`regular`, itself or
  // what a link inside the folder leads to) is kept from writes.
  const auto failed = [&](const std::string& why, bool regular, const Stamp& seen, const Digest& digest) {
    if (why != m_failure) *error = why;
    m_failure = why;
    m_unreadable = regular ? why : std::string();
    Remember(seen, digest);
    return std::nullopt;
  };
  if (exists) {
    // Read through the file layer: inside the folder, a regular file, under the cap of a document.
    const auto file = files::File::OpenToReadIn(m_folder, u"\\" + Utf8ToUtf16(kFileName), files::kDocumentLimit);
    if (file) {
      const bool read = fstat(file->Descriptor(), &info) == 0 && file->ReadToEnd(text, files::kDocumentLimit);
      if (!read)
        return failed("cannot read " + m_path + ": " + Utf16ToUtf8(files::ErrorText(files::LastError())), true,
                      StampOf(&info), m_digest);
      stamp = StampOf(&info);
      if (const char* why = NotRegistryText(text))
        return failed("cannot read " + m_path + ": " + why, true, stamp, DigestOf(text));
    } else if (files::LastError() == files::kFileNotFound) {
      stamp = StampOf(nullptr);  // removed since the stat, or a link out of the root
    } else {
      const std::string why = "cannot open " + m_path + ": " + Utf16ToUtf8(files::ErrorText(files::LastError()));
      const auto walk = WalkToFile(m_folder);
      const bool regular = walk.Result() == files::detail::RootWalk::Outcome::kFound && S_ISREG(walk.Entry().st_mode);
      return failed(why, regular, stamp, m_digest);
    }
  }
  m_unreadable.clear();
  m_failure.clear();
  const Digest digest = DigestOf(text);
  const bool same = m_known && digest == m_digest;
  Remember(stamp, digest);
  if (same) return std::nullopt;
  return text;
}

bool RegistryFile::Lock(std::string* error) {
  const std::string lockPath = m_path + ".lock";
  const auto fail = [&](std::string why) {
    *error = std::move(why);
    Unlock();
    return false;
  };
  m_lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
  if (m_lockFd < 0) return fail(Describe("cannot open", lockPath));
  // Whoever can open the lock file can hold it: it must be this user's alone.
  struct stat info;
  if (fstat(m_lockFd, &info) != 0) return fail(Describe("cannot read", lockPath));
  if (info.st_uid != geteuid()) return fail("cannot use " + lockPath + ": it is another user's");
  if ((info.st_mode & 0077) != 0 && fchmod(m_lockFd, kPrivateMode) != 0)
    return fail(Describe("cannot make private", lockPath));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
  for (auto pause = std::chrono::milliseconds(1); flock(m_lockFd, LOCK_EX | LOCK_NB) != 0;
       pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
    if (errno != EWOULDBLOCK && errno != EINTR) return fail(Describe("cannot lock", lockPath));
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("cannot lock " + lockPath + ": another writer held it for " + std::to_string(kLockWaitMs) + " ms");
    std::this_thread::sleep_for(pause);
  }
  return true;
}

void RegistryFile::Unlock() {
  if (m_lockFd >= 0) close(m_lockFd);  // closing releases the lock
  m_lockFd = -1;
}

bool RegistryFile::Write(const std::string& text, std::string* error) {
  // Through a link inside the folder the file it leads to is replaced; anything else at the name
  // (a link out of the folder) is replaced itself.
  using Outcome = files::detail::RootWalk::Outcome;
  const auto walk = WalkToFile(m_folder);
  const bool inside = walk.Result() == Outcome::kFound || walk.Result() == Outcome::kMissing;
  const int folder = inside ? walk.Folder() : AT_FDCWD;
  const std::string name = inside ? walk.Name() : m_path;
  const std::string shown = inside ? walk.HostPath() : m_path;
  const std::string temporary = name + ".tmp";
  unlinkat(folder, temporary.c_str(), 0);  // one a writer left behind, whoever's it was
  const int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
  if (fd < 0) {
    *error = Describe("cannot create", shown + ".tmp");
    return false;
  }
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  if (!ok) *error = Describe("cannot write", shown + ".tmp");
  if (close(fd) != 0 && ok) {
    ok = false;
    *error = Describe("cannot write", shown + ".tmp");
  }
  if (ok && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    ok = false;
    *error = Describe("cannot replace", shown);
  }
  if (!ok) {
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  struct stat info;
  Remember(StampOf(stat(m_path.c_str(), &info) == 0 ? &info : nullptr), DigestOf(text));
  return true;
}

}  // namespace platform::registry
