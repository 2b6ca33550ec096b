// RegistryFile.h - the registry's file on the host: "<folder>/registry.reg" (the folder is the device
// root the registry was loaded from), read as the file layer reads a document under that root (inside
// it, a regular file, at most kDocumentLimit bytes).
// Remembers a digest of the text it last read or wrote (its size and a 64-bit hash, not a copy) and
// the file's identity then (device, inode, size, times), so that a cheap stat tells whether another
// process has replaced it since. A file whose
// times fall within the file system's clock step of that check may have changed again without a
// new time; such a file is read and compared until the check is later than its times. Writes go to
// a temporary file that is renamed over the file, under an exclusive flock on
// "<folder>/registry.reg.lock" that every writing process takes. The registry is the user's private
// data: the file and its lock file are mode 0600, a lock file of another user is not used, and a
// writer waits for the lock at most kLockWaitMs. A link inside the folder is followed, for reading
// and writing alike: what it leads to is the registry's file, and the link stays. A regular file
// there that could not be read (no permission, over the cap, text in an encoding or form that is not
// REGEDIT4's) is told apart, so that the registry never writes over it; anything else there (a FIFO,
// a device, a link out of the folder) holds no registry and is replaced by the next write. Not
// thread-safe: the registry's lock guards it.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/files.h"

namespace platform::registry {

class RegistryFile {
 public:
  explicit RegistryFile(std::string folder);
  ~RegistryFile();
  RegistryFile(const RegistryFile&) = delete;
  RegistryFile& operator=(const RegistryFile&) = delete;

  static constexpr const char* kFileName = "registry.reg";
  // The largest file the registry reads (the file layer's cap for a document), and so the most it writes.
  static constexpr size_t kMaxBytes = platform::files::kDocumentLimit;

  const std::string& Folder() const { return m_folder; }
  const std::string& Path() const { return m_path; }

  // The file's text when it differs from the text last read or written (empty for a missing
  // file); nothing when it is the same. `*error` gets a description when the file exists but could
  // not be read (it then counts as unchanged), or holds text that is not REGEDIT4's; the same
  // failure again is not described until a reading succeeds.
  std::optional<std::string> ReadIfChanged(std::string* error);
  // Why the file, a regular file (or what a link inside the folder leads to), could not be read when
  // it was last looked at; empty when it was read or is no regular file. Such a file must not be
  // written over.
  const std::string& Unreadable() const { return m_unreadable; }

  // Takes and releases the writers' lock. False with `*error` when the lock file cannot be made or
  // used (the folder is missing or read-only, the file is another user's) or another writer held
  // the lock for kLockWaitMs; the file must not be written then.
  bool Lock(std::string* error);
  void Unlock();
  static constexpr int kLockWaitMs = 5000;

  // Replaces the file with `text` (temporary file, then rename, in the folder of the file a link
  // inside the folder leads to). False with `*error` on failure.
  bool Write(const std::string& text, std::string* error);

 private:
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  static Stamp StampOf(const struct stat* info);
  bool MayHaveChangedUnseen() const;
  struct Digest {
    size_t size = 0;
    size_t hash = 0;
    bool operator==(const Digest& other) const { return size == other.size && hash == other.hash; }
  };
  static Digest DigestOf(const std::string& text);
  void Remember(const Stamp& stamp, const Digest& digest);

  std::string m_folder;
  std::string m_path;
  int m_lockFd = -1;
  bool m_known = false;  // m_digest and m_stamp describe a reading
  std::string m_unreadable;
  std::string m_failure;  // the failure last reported, until a reading succeeds
  Stamp m_stamp;
  timespec m_checked{};  // when m_stamp was taken
  Digest m_digest;
};

}  // namespace platform::registry
