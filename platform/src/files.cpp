// files.cpp - device paths under the device root, files, mappings, the read-open redirect and
// module paths.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>

#include "MappingFence.h"
#include "RootWalk.h"
#include "UniqueFd.h"
#include "host_files.h"
#include "platform/debug.h"
#include "platform/deviceroot.h"
#include "platform/text.h"

namespace platform::files {
namespace {

// One error per thread, so that a failure in one thread does not overwrite what another is about
// to read with LastError. Fail and Succeed set it, and a few methods write it directly where a
// success carries a code of its own.
thread_local long t_lastError = kSuccess;

// Guards Root(). Being a local static, the mutex is made on first use, so it also serves calls
// that run while other globals are still being set up.
std::mutex& RootLock() {
  static std::mutex lock;
  return lock;
}

// The caller must hold RootLock() for as long as it uses the reference. The first call runs
// deviceroot::Choose, whichever of SetDeviceRoot and DeviceRoot comes first.
std::string& Root() {
  static std::string root = deviceroot::Choose(std::string()).folder;
  return root;
}

std::mutex& RedirectLock() {
  static std::mutex lock;
  return lock;
}

// Held through a shared_ptr so that File::Open can copy the pointer under RedirectLock() and call
// the function after letting the lock go. A null pointer means that no redirect is set.
std::shared_ptr<const ReadRedirect>& Redirect() {
  static std::shared_ptr<const ReadRedirect> redirect;
  return redirect;
}

// Records the error of this thread's failed call; returns false for the caller to pass on.
bool Fail(long error) {
  t_lastError = error;
  return false;
}

// Clears the error of an earlier call, so that LastError after a success does not report an old
// failure.
bool Succeed() {
  t_lastError = kSuccess;
  return true;
}

// The error code of a host error; a missing entry reads as a missing file.
long ErrorOf(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EEXIST: return kFileExists;
    case ENOTEMPTY: return kDirNotEmpty;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EBADF: return kInvalidHandle;
    case EINVAL:
    case EFAULT:
    case ELOOP:
    case ENAMETOOLONG: return kInvalidParameter;
    default: return kAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, EBUSY and the rest
  }
}

// Takes the host's errno, while Fail takes one of the platform's own codes; the two number ranges
// must not be mixed up.
bool FailWith(int error) { return Fail(ErrorOf(error)); }

// The mode a new file is created with; the umask applies to it.
mode_t ModeOf(Privacy privacy) { return privacy == Privacy::kPrivate ? 0600 : 0666; }

// A private file that others could reach is narrowed to 0600, when it is this user's to change.
void Narrow(int fd, const struct stat& st) {
  // The mask keeps the owner's bits and drops all others: a mode of 0644 becomes 0600, and one of
  // 0600 is left alone by the test before it.
  if ((st.st_mode & 0077) != 0 && st.st_uid == ::geteuid()) ::fchmod(fd, st.st_mode & 0700);
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The device root without trailing slashes, so that callers can append '/' and a name: "/data//"
// becomes "/data". The root "/" itself keeps its one slash.
std::string RootFolder() {
  std::string root = DeviceRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

using detail::Components;
using detail::RootWalk;

// Atomic because SetRefusalReport may exchange the hook while another thread is refusing a file.
std::atomic<RefusalReport> g_refusalReport{nullptr};

// Writes why an open was refused to the debug output and tells the hook.
void Refuse(Refusal refusal, std::u16string_view name, const std::u16string& line) {
  DebugOutput(line);
  // Loaded once into a local, so that a hook taken away between the test and the call cannot turn
  // into a call through null.
  if (const RefusalReport report = g_refusalReport.load()) report(refusal, name);
}

// The walk of a device path inside the root, or nothing (with the error recorded) for a path that
// names no file: empty, or holding a null unit.
std::optional<RootWalk> Walk(const std::string& rootFolder, std::u16string_view devicePath, bool followLast) {
  // Names go to the host as C strings, which end at the first null, so a path with one inside
  // would reach a different file than the one it spells.
  if (devicePath.find(u'\0') != std::u16string_view::npos) {
    Fail(kInvalidParameter);
    return std::nullopt;
  }
  const std::u16string canonical = CanonicalPath(devicePath);
  if (canonical.empty()) {
    Fail(kPathNotFound);
    return std::nullopt;
  }
  return RootWalk(rootFolder, canonical, followLast);
}

// Reads the root afresh on each call, so a SetDeviceRoot takes effect with the next path. With
// `followLast` false the last name stands for the entry itself, which is what deleting, moving and
// replacing need.
std::optional<RootWalk> Walk(std::u16string_view devicePath, bool followLast) {
  return Walk(RootFolder(), devicePath, followLast);
}

// Records the error of a walk that found no entry. A link out of the root reads as a missing file;
// when `aloud` (an open, a change), with a line that names the link.
bool FailWalk(const RootWalk& walk, std::u16string_view devicePath, bool aloud) {
  // Every branch records an error and yields false, so callers can return the result directly.
  // Call it while the walk is at hand, since the link, its target and the host error are read from
  // it.
  switch (walk.Result()) {
    case RootWalk::Outcome::kMissing: return Fail(kFileNotFound);
    case RootWalk::Outcome::kMissingFolder: return Fail(kPathNotFound);
    case RootWalk::Outcome::kOutOfRoot:
      if (aloud)
        Refuse(Refusal::kLinkOutOfRoot, walk.Link(),
               u"File \"" + CanonicalPath(devicePath) + u"\" refused: \"" + walk.Link() +
                   u"\" is a link out of the device root (to " + Utf8ToUtf16(walk.Target()) + u")\n");
      // The code is the same whether or not the refusal was written out, so the caller sees a
      // missing file in both cases.
      return Fail(kFileNotFound);
    case RootWalk::Outcome::kFailed: return FailWith(walk.Error());
    case RootWalk::Outcome::kFound: break;
  }
  // Reached for a walk that did find its entry, where the caller had another reason to give up.
  return Fail(kAccessDenied);
}

// What a file that is not regular is, for the line that refuses it.
const char16_t* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return u"a FIFO";
  if (S_ISCHR(mode)) return u"a character device";
  if (S_ISBLK(mode)) return u"a block device";
  if (S_ISSOCK(mode)) return u"a socket";
  return u"a file of another kind";
}

// Whether an entry may be opened: a folder is kAccessDenied, anything else but a regular file is
// refused aloud.
bool Openable(const struct stat& st, const std::u16string& canonicalPath) {
  // Records an error only when it answers no. File::OpenIn asks it twice: of the entry the walk
  // saw, and then of the file that was really opened.
  if (S_ISREG(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode)) return Fail(kAccessDenied);
  Refuse(Refusal::kNotRegular, canonicalPath,
         u"File \"" + canonicalPath + u"\" refused: it is " + KindOf(st.st_mode) + u", not a regular file\n");
  return Fail(kBadFileType);
}

// A file opened to be written in place must have one link: through another, a hard link made to a
// file elsewhere (outside the root, or another file of it), the write would change that file too.
bool RefuseLinked(const struct stat& st, const std::u16string& canonicalPath) {
  Refuse(Refusal::kLinked, canonicalPath,
         FormatString(u"File \"%s\" refused for writing: it has %llu links, and a file written in place has one "
                      u"(another is a hard link to it from elsewhere)\n",
                      canonicalPath.c_str(), static_cast<unsigned long long>(st.st_nlink)));
  return Fail(kAccessDenied);
}

bool RefuseTooLarge(const std::u16string& canonicalPath, uint64_t limit) {
  Refuse(Refusal::kTooLarge, canonicalPath,
         FormatString(u"File \"%s\" refused: it holds more than the %llu bytes a file of its kind may have\n",
                      canonicalPath.c_str(), static_cast<unsigned long long>(limit)));
  return Fail(kFileTooLarge);
}

bool IsRoot(std::u16string_view devicePath) { return CanonicalPath(devicePath) == u"\\"; }

// An inode number is unique only within its device, so both numbers must agree. Used to tell
// whether two paths lead to one file, however they are spelled.
bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Counts units of 100 nanoseconds from 1601. The start of 1970 gives 11644473600 * 10000000 =
// 116444736000000000, and 250 nanoseconds past it add 2, as the division drops the rest.
uint64_t FileTimeOf(const timespec& t) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  return static_cast<uint64_t>((t.tv_sec + kSecondsFrom1601To1970) * 10000000 + t.tv_nsec / 100);
}

// A single write may take less than it was given, so this goes on from where the last one stopped.
// `written`, when given, is set on failure too and tells how much arrived. A success leaves the
// thread's error as it was; callers call Succeed themselves.
bool WriteAll(int fd, const void* data, size_t size, size_t* written) {
  size_t total = 0;
  while (total < size) {
    const ssize_t n = ::write(fd, static_cast<const char*>(data) + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = total;
      // EBADF here means a file not opened for writing, which is reported as access denied and not
      // as a bad handle. A write that takes nothing without an error counts as a full disk, which
      // also keeps the loop from spinning.
      return FailWith(n < 0 ? (errno == EBADF ? EACCES : errno) : ENOSPC);
    }
    total += static_cast<size_t>(n);
  }
  if (written) *written = total;
  return true;
}

// '*' and '?' over UTF-16 units, without regard to case.
bool Matches(std::u16string_view name, std::u16string_view pattern) {
  // The usual pattern for all files also takes names without a dot, which the matching below would
  // turn down.
  if (pattern == u"*.*") return true;
  // Remembers only the last '*' and how much of the name it has swallowed. With "aab" against
  // "*ab", the star first takes nothing and 'a' matches, then the second 'a' fails against 'b';
  // the star takes one unit, the match starts again at the second 'a' and reaches the end.
  size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || ToLower(pattern[p]) == ToLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      // Lets the last star take one more unit and tries the rest of the pattern again from there.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up, so the pattern must be too, apart from stars, which may stand for
  // nothing.
  return p == pattern.size();
}

}  // namespace

long LastError() { return t_lastError; }

void SetDeviceRoot(const std::string& hostFolder) {
  std::lock_guard<std::mutex> guard(RootLock());
  Root() = hostFolder;
}

// Returns a copy made under the lock, so the caller's string stays whole when another thread sets
// a new root.
std::string DeviceRoot() {
  std::lock_guard<std::mutex> guard(RootLock());
  return Root();
}

// Works on the text alone and asks nothing of the disk. "\a\..\b" becomes "\b". A separator at the
// end is kept, since it tells callers such as WriteWholeFile that the path names a folder. An
// empty path stays empty, which Walk turns into an error.
std::u16string CanonicalPath(std::u16string_view devicePath) {
  if (devicePath.empty()) return {};
  std::vector<std::u16string_view> kept;
  for (const auto part : Components(devicePath)) {
    if (part == u"..") {
      // A ".." at the top is dropped, so the result cannot climb above the root: "\..\a" becomes
      // "\a".
      if (!kept.empty()) kept.pop_back();
    } else if (part != u".") {
      kept.push_back(part);
    }
  }
  std::u16string canonical;
  for (const auto part : kept) {
    canonical += u'\\';
    canonical += part;
  }
  // A path whose parts cancel out is the root itself and must not come out empty, as empty means
  // no path.
  if (canonical.empty() || IsSeparator(devicePath.back())) canonical += u'\\';
  return canonical;
}

// Builds the host path by text, matching each name without regard to case against what the folder
// holds. From the first name without a match on, the names are taken as written. It records no
// error; ConfinedHostPath is the one that goes through RootWalk.
std::string HostPath(std::u16string_view devicePath) {
  const std::u16string canonical = CanonicalPath(devicePath);
  if (canonical.empty()) return {};
  std::string hostPath = RootFolder();
  bool matching = true;
  for (const auto part : Components(canonical)) {
    std::string name = Utf16ToUtf8(part);
    if (matching) {
      if (auto found = host::FindEntryNoCase(hostPath, name))
        name = std::move(*found);
      else
        matching = false;  // nothing below a missing entry exists either
    }
    hostPath += '/';
    hostPath += name;
  }
  if (canonical.size() > 1 && canonical.back() == u'\\') hostPath += '/';
  return hostPath;
}

// The host path for code that opens the file by itself. A last name that does not exist yet is
// accepted, so that a file can be created there, and so is a folder. A missing folder on the way,
// a link out of the root or an entry such as a FIFO gives nothing, with the error recorded.
std::optional<std::string> ConfinedHostPath(std::u16string_view devicePath) {
  const auto walk = Walk(devicePath, true);
  if (!walk) return std::nullopt;
  if (walk->Result() != RootWalk::Outcome::kFound && walk->Result() != RootWalk::Outcome::kMissing) {
    FailWalk(*walk, devicePath, true);
    return std::nullopt;
  }
  if (walk->Result() == RootWalk::Outcome::kFound && !S_ISDIR(walk->Entry().st_mode) &&
      !Openable(walk->Entry(), CanonicalPath(devicePath)))
    return std::nullopt;
  Succeed();
  return walk->HostPath();
}

// The way back from a host path. Both paths are made absolute with their links resolved as far as
// they exist, as otherwise a root reached through a link would not compare as a prefix. With the
// root "/r", "/r/a/b" gives "\a\b" and "/r" gives "\". It leaves LastError alone.
std::optional<std::u16string> DevicePath(const std::string& hostPath) {
  namespace fs = std::filesystem;
  if (hostPath.empty()) return std::nullopt;
  std::error_code error;
  const fs::path root = fs::weakly_canonical(fs::absolute(RootFolder(), error), error);
  if (error) return std::nullopt;
  const fs::path path = fs::weakly_canonical(fs::absolute(hostPath, error), error);
  if (error) return std::nullopt;
  const fs::path relative = path.lexically_relative(root);
  // A relative path that starts with ".." leaves the root, so the file has no device path.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  std::u16string devicePath;
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    devicePath += u'\\';
    devicePath += Utf8ToUtf16(part.string());
  }
  return devicePath.empty() ? u"\\" : devicePath;
}

// Takes ownership of the descriptor, which must be open; the destructor closes it.
File::File(int descriptor, std::u16string path) : m_fd(descriptor), m_path(std::move(path)) {}

File::~File() { ::close(m_fd); }

// Asks the redirect only for a plain read of an existing file, so writes and creations land on the
// path they name. When the file it points to cannot be opened, the path as given is opened
// instead.
std::unique_ptr<File> File::Open(std::u16string_view devicePath, uint32_t access, Disposition disposition,
                                 Privacy privacy) {
  if (access == kRead && disposition == kOpenExisting) {
    std::shared_ptr<const ReadRedirect> redirect;
    {
      std::lock_guard<std::mutex> guard(RedirectLock());
      // Copies the pointer so that the function is called without the lock. It may then take its
      // time or set another redirect, and it stays alive until this call is done with it.
      redirect = Redirect();
    }
    const std::u16string canonical = CanonicalPath(devicePath);
    if (redirect && !canonical.empty()) {
      if (const auto other = (*redirect)(canonical)) {
        if (auto file = OpenNoRedirect(*other, access, disposition, privacy)) return file;
      }
    }
  }
  return OpenNoRedirect(devicePath, access, disposition, privacy);
}

std::unique_ptr<File> File::OpenNoRedirect(std::u16string_view devicePath, uint32_t access,
                                           Disposition disposition, Privacy privacy) {
  return OpenIn(RootFolder(), devicePath, access, disposition, privacy);
}

// Walks to the entry, opens it relative to the folder the walk holds, then checks the opened file
// again, as the entry may have been replaced in between. Content is cut only after those checks.
// The root is a parameter, so a caller can open below a folder other than the current device root.
std::unique_ptr<File> File::OpenIn(const std::string& rootFolder, std::u16string_view devicePath, uint32_t access,
                                   Disposition disposition, Privacy privacy) {
  // Also keeps out values cast to Disposition from outside its range. Truncating an existing file
  // needs write access, or ftruncate would fail later.
  if (disposition < kCreateNew || disposition > kTruncateExisting ||
      (disposition == kTruncateExisting && !(access & kWrite))) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  const bool creates = disposition == kCreateNew || disposition == kCreateAlways || disposition == kOpenAlways;
  // Cut to nothing once the file opened is known to be one that may be written.
  const bool truncates = disposition == kCreateAlways || disposition == kTruncateExisting;
  // Nothing may wait in the open itself (a FIFO without a writer) or follow a link the walk did not.
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  // Without kWrite the flags stay at O_RDONLY, which is zero, so an access of 0 opens for reading
  // as well.
  if (access & kWrite) flags |= (access & kRead) ? O_RDWR : O_WRONLY;
  const std::u16string canonical = CanonicalPath(devicePath);

  // A creation that meets a file made since the walk walks again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto walk = Walk(rootFolder, devicePath, true);
    if (!walk) return nullptr;
    host::UniqueFd fd;
    const bool existed = walk->Result() == RootWalk::Outcome::kFound;
    if (existed) {
      if (disposition == kCreateNew) {
        Fail(kFileExists);
        return nullptr;
      }
      // Tested before the open because opening a device or a FIFO can have effects of its own.
      if (!Openable(walk->Entry(), canonical)) return nullptr;
      fd = host::UniqueFd(::openat(walk->Folder(), walk->Name().c_str(), flags));
    } else if (walk->Result() == RootWalk::Outcome::kMissing && creates) {
      // O_EXCL makes the creation fail if the name has appeared since the walk, so a file counted
      // as new was really made here.
      fd = host::UniqueFd(::openat(walk->Folder(), walk->Name().c_str(), flags | O_CREAT | O_EXCL, ModeOf(privacy)));
      if (!fd && errno == EEXIST) continue;
    } else {
      FailWalk(*walk, devicePath, true);
      return nullptr;
    }
    if (!fd) {
      FailWith(errno == ELOOP ? ENOENT : errno);  // a link swapped in since the walk is not followed
      return nullptr;
    }
    struct stat st;
    // From here on the descriptor is asked and not the name, so the answers are about the file
    // that will be handed out.
    if (::fstat(fd.Get(), &st) != 0) {
      FailWith(errno);
      return nullptr;
    }
    if (!Openable(st, canonical)) return nullptr;
    if ((access & kWrite) && st.st_nlink > 1) {
      if (!truncates) {
        RefuseLinked(st, canonical);
        return nullptr;
      }
      // Its content goes anyway: the name gets a new file of its own, and the other links keep theirs.
      if (::unlinkat(walk->Folder(), walk->Name().c_str(), 0) != 0 && errno != ENOENT) {
        FailWith(errno);
        return nullptr;
      }
      fd = host::UniqueFd(::openat(walk->Folder(), walk->Name().c_str(), flags | O_CREAT | O_EXCL, ModeOf(privacy)));
      // Another process took the name between the unlink and the creation, so the whole attempt
      // starts over.
      if (!fd && errno == EEXIST) continue;
      if (!fd || ::fstat(fd.Get(), &st) != 0) {
        FailWith(errno);
        return nullptr;
      }
    }
    // Cuts through the descriptor that was just checked. With O_TRUNC in the flags, a file that is
    // then refused would already have lost its content.
    if (truncates && ::ftruncate(fd.Get(), 0) != 0) {
      FailWith(errno);
      return nullptr;
    }
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    if (privacy == Privacy::kPrivate && (access & kWrite)) Narrow(fd.Get(), st);
    // A success that still carries a code: for kCreateAlways and kOpenAlways, kAlreadyExists tells
    // the caller that the file was there before. Hence no Succeed here, which would wipe it out.
    t_lastError = existed && (disposition == kCreateAlways || disposition == kOpenAlways) ? kAlreadyExists : kSuccess;
    return std::unique_ptr<File>(new File(fd.Release(), canonical));
  }
  // Three attempts in a row met a file that another process had just made.
  Fail(kFileExists);
  return nullptr;
}

std::unique_ptr<File> File::OpenToRead(std::u16string_view devicePath, uint64_t limit) {
  return WithinLimit(Open(devicePath, kRead, kOpenExisting), limit);
}

std::unique_ptr<File> File::OpenToReadIn(const std::string& rootFolder, std::u16string_view devicePath,
                                         uint64_t limit) {
  return WithinLimit(OpenIn(rootFolder, devicePath, kRead, kOpenExisting, Privacy::kShared), limit);
}

// Takes the file over and closes it when it is too large. A size equal to the limit passes. The
// size is that of this moment, so ReadToEnd applies a limit of its own while reading.
std::unique_ptr<File> File::WithinLimit(std::unique_ptr<File> file, uint64_t limit) {
  if (!file) return nullptr;
  if (file->Size() > limit) {
    RefuseTooLarge(file->Path(), limit);
    return nullptr;
  }
  Succeed();
  return file;
}

// Goes on until `size` bytes have come or the file ends, so a success with `done` below `size`
// means the end was met. At the end of the file it succeeds with `done` 0. On failure `done` tells
// what had arrived by then.
bool File::Read(void* buffer, uint32_t size, uint32_t* done) {
  uint32_t total = 0;
  while (total < size) {
    const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (done) *done = total;
      return FailWith(errno == EBADF ? EACCES : errno);  // a handle not opened for reading
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  if (done) *done = total;
  return Succeed();
}

namespace {

// What is left of a file appended to `bytes`, at most `limit` bytes (see File::ReadToEnd).
template <typename Bytes>
bool ReadRest(File& file, Bytes& bytes, uint64_t limit) {
  // What the caller already has in `bytes` stays in front, and each failure below shrinks back to
  // this size.
  const size_t start = bytes.size();
  const int64_t position = file.Position();
  const uint64_t size = file.Size();
  // With a limit of 50 this is 51: a file of 100 bytes is read up to 51, which proves it too long
  // without reading it all. The largest limit is kept as it is, since adding one would wrap to 0.
  const uint64_t past = limit < UINT64_MAX ? limit + 1 : limit;  // one byte past the cap tells it was passed
  // One byte more than the file holds now, so that its end is met in the same read; a file that grows
  // meanwhile is read on in steps, up to one byte past the cap.
  uint64_t want = (position >= 0 && size > static_cast<uint64_t>(position) ? size - position : 0) + 1;
  uint64_t total = 0;
  while (total < past) {
    want = std::min(want, past - total);
    // Read counts in 32 bits, so one step asks for at most 2^30 bytes.
    const uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(want, 1u << 30));
    bytes.resize(start + total + ask);
    uint32_t done = 0;
    if (!file.Read(bytes.data() + start + total, ask, &done)) {
      bytes.resize(start);
      return false;
    }
    total += done;
    // Read gives less than it was asked for only at the end. A file of 100 bytes is asked for 101
    // and gives 100, so one step is enough.
    if (done < ask) break;
    want = 64 * 1024;
  }
  bytes.resize(start + total);
  if (total > limit) {
    bytes.resize(start);
    return RefuseTooLarge(file.Path(), limit);
  }
  return Succeed();
}

}  // namespace

bool File::ReadToEnd(std::vector<uint8_t>& bytes, uint64_t limit) { return ReadRest(*this, bytes, limit); }

bool File::ReadToEnd(std::string& bytes, uint64_t limit) { return ReadRest(*this, bytes, limit); }

// `done` is set on failure too, with the bytes that were written before it.
bool File::Write(const void* buffer, uint32_t size, uint32_t* done) {
  size_t written = 0;
  const bool ok = WriteAll(m_fd, buffer, size, &written);
  if (done) *done = static_cast<uint32_t>(written);
  return ok && Succeed();
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(m_fd, offset, whence);
  if (position < 0) {
    FailWith(errno);
    return -1;
  }
  Succeed();
  return position;
}

// Seeks by nothing, so like Seek it sets the thread's error and gives -1 on failure.
int64_t File::Position() { return Seek(0, SeekOrigin::Current); }

uint64_t File::Size() {
  struct stat st;
  if (::fstat(m_fd, &st) != 0) {
    FailWith(errno);
    return 0;
  }
  Succeed();
  return static_cast<uint64_t>(st.st_size);
}

// Makes the current position the end of the file: it cuts what lies behind, or fills up with zeros
// when the position is past the end.
bool File::SetEndOfFile() {
  const int64_t position = Position();
  if (position < 0) return false;
  // The host reports a descriptor not open for writing as EBADF or EINVAL; both become access
  // denied.
  if (::ftruncate(m_fd, position) != 0) return FailWith(errno == EBADF || errno == EINVAL ? EACCES : errno);
  return Succeed();
}

bool File::Flush() { return ::fsync(m_fd) == 0 ? Succeed() : FailWith(errno); }

const std::u16string& File::Path() const { return m_path; }

int File::Descriptor() const { return m_fd; }

// A flock belongs to the open file, not to the process, so two File objects opened on one path
// shut each other out even within a process. It is advisory: reads and writes by code that takes
// no lock go through. Closing the file gives it up.
bool File::Lock(LockKind kind, bool wait) {
  const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  int rc;
  do rc = ::flock(m_fd, operation);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return Succeed();
  // Without `wait`, a lock held elsewhere comes back as EWOULDBLOCK and gets its own code, so that
  // callers can tell it from a real failure.
  return errno == EWOULDBLOCK ? Fail(kLockViolation) : FailWith(errno);
}

bool File::Unlock() { return ::flock(m_fd, LOCK_UN) == 0 ? Succeed() : FailWith(errno); }

// The limit works twice: on the size at opening, and again while reading, in case the file grows
// in between.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::u16string_view devicePath, uint64_t limit) {
  const auto file = File::OpenToRead(devicePath, limit);
  std::vector<uint8_t> content;
  if (!file || !file->ReadToEnd(content, limit)) return std::nullopt;
  return content;
}

// Replaces the file in one step, so a reader sees the old content or the new, never a part.
// Missing folders on the way are made first. As the name gets a new file, a File already open on
// the old one goes on seeing the old content.
bool WriteWholeFile(std::u16string_view devicePath, const void* data, size_t size, Privacy privacy) {
  if (size > 0 && !data) return Fail(kInvalidParameter);
  const std::u16string canonical = CanonicalPath(devicePath);
  if (canonical.empty() || canonical.back() == u'\\') return Fail(kInvalidParameter);  // names a folder
  // The path up to and including its last separator: "\a\b" gives "\a\". For a file directly in
  // the root that is "\", and there is nothing to make.
  const std::u16string folder = canonical.substr(0, canonical.rfind(u'\\') + 1);
  if (folder != u"\\" && !CreateDirectories(folder)) return false;
  // The entry itself is replaced, even a link: nothing is written where it leads.
  const auto walk = Walk(canonical, false);
  if (!walk) return false;
  std::optional<mode_t> kept;  // a shared file's replacement keeps the permissions of the file it replaces
  if (walk->Result() == RootWalk::Outcome::kFound) {
    const struct stat& st = walk->Entry();
    // The rename needs write permission on the folder alone, so it would replace a read-only file
    // too; the file's own mode has to be tested here.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) return Fail(kAccessDenied);
    if (privacy == Privacy::kShared && S_ISREG(st.st_mode)) kept = st.st_mode & 07777;
  } else if (walk->Result() != RootWalk::Outcome::kMissing) {
    return FailWalk(*walk, canonical, true);
  }

  // The new content goes to a temporary file beside the target, then replaces it in one rename.
  static std::atomic<unsigned> counter{0};
  // The process number keeps the names of two processes apart and the counter those of two
  // threads. The file must lie in the target's folder, as a rename does not work across file
  // systems.
  const std::string prefix = "." + walk->Name() + "." + std::to_string(::getpid()) + ".";
  std::string temporary;
  host::UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temporary = prefix + std::to_string(counter++) + ".tmp";
    fd = host::UniqueFd(::openat(walk->Folder(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ModeOf(privacy)));
    // An existing name is tried again with the next number; other errors end the attempt. ENOENT
    // means that the folder has gone since the walk, and becomes ENOTDIR to read as a missing
    // path.
    if (!fd && errno != EEXIST) return FailWith(errno == ENOENT ? ENOTDIR : errno);
  }
  if (!fd) return Fail(kAccessDenied);
  bool ok = WriteAll(fd.Get(), data, size, nullptr);
  // The mode is set with fchmod because the umask has already cut the one given at creation. The
  // fsync comes before the rename, so that the name does not point to content that has not reached
  // the disk.
  if (ok && ((kept && ::fchmod(fd.Get(), *kept) != 0) || ::fsync(fd.Get()) != 0)) ok = FailWith(errno);
  // Closed by hand because a close can still report a failed write, and released first so that the
  // descriptor is not closed a second time.
  if (::close(fd.Release()) != 0 && ok) ok = FailWith(errno);
  if (ok && ::renameat(walk->Folder(), temporary.c_str(), walk->Folder(), walk->Name().c_str()) != 0)
    ok = FailWith(errno);
  if (!ok) {
    const long error = t_lastError;
    ::unlinkat(walk->Folder(), temporary.c_str(), 0);
    return Fail(error);
  }
  return Succeed();
}

// Returns the hook that was set before, so that a caller can put it back.
RefusalReport SetRefusalReport(RefusalReport report) { return g_refusalReport.exchange(report); }

// Puts the new redirect in place for opens that start afterwards; one that has already copied the
// old pointer finishes with the old function. An empty function turns redirecting off.
void SetReadRedirect(ReadRedirect redirect) {
  auto shared = redirect ? std::make_shared<const ReadRedirect>(std::move(redirect)) : nullptr;
  std::lock_guard<std::mutex> guard(RedirectLock());
  Redirect() = std::move(shared);
}

// Follows a link at the end of the path, so it describes the file the link leads to. A failure is
// recorded but not written to the debug output, as asking after a file that may not exist is
// ordinary.
std::optional<FileInfo> GetFileInfo(std::u16string_view devicePath) {
  const auto walk = Walk(devicePath, true);
  if (!walk) return std::nullopt;
  if (walk->Result() != RootWalk::Outcome::kFound) {
    FailWalk(*walk, devicePath, false);
    return std::nullopt;
  }
  const struct stat& st = walk->Entry();
  FileInfo info;
  if (S_ISDIR(st.st_mode)) info.attributes |= kAttributeDirectory;
  if (!(st.st_mode & S_IWUSR)) info.attributes |= kAttributeReadOnly;
  // kAttributeNormal stands alone: it is set when neither of the other two attributes applies.
  if (info.attributes == 0) info.attributes = kAttributeNormal;
  info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  info.lastWriteTime = FileTimeOf(st.st_mtim);
  Succeed();
  return info;
}

uint32_t GetAttributes(std::u16string_view devicePath) {
  const auto info = GetFileInfo(devicePath);
  return info ? info->attributes : kInvalidAttributes;
}

// True for folders as well. When it answers no, LastError tells why, which need not be a missing
// file.
bool Exists(std::u16string_view devicePath) { return GetAttributes(devicePath) != kInvalidAttributes; }

// Makes one level; the folder above must exist. The last name is not followed, so a link there
// counts as existing, wherever it leads.
bool CreateDirectory(std::u16string_view devicePath) {
  const auto walk = Walk(devicePath, false);
  if (!walk) return false;
  if (walk->Result() == RootWalk::Outcome::kFound) return Fail(kAlreadyExists);
  if (walk->Result() != RootWalk::Outcome::kMissing) return FailWalk(*walk, devicePath, true);
  if (::mkdirat(walk->Folder(), walk->Name().c_str(), 0777) == 0) return Succeed();
  // ErrorOf would turn EEXIST into kFileExists, which is the code for files. ENOENT means that the
  // folder above vanished after the walk.
  return Fail(errno == EEXIST ? kAlreadyExists : errno == ENOENT ? kPathNotFound : ErrorOf(errno));
}

// Folders that exist already are no error, so a repeated call succeeds, and the root alone
// succeeds without any work. Levels made before a failure stay.
bool CreateDirectories(std::u16string_view devicePath) {
  const std::u16string canonical = CanonicalPath(devicePath);
  if (!Walk(devicePath, true)) return false;  // no path at all
  // Each level below the root in turn, walked afresh so that links on the way stay inside the root.
  size_t end = 0;
  while (end != std::u16string::npos && end + 1 < canonical.size()) {
    // Moves to the end of the next level. For "\a\b", `end` is 2 and then npos, which gives "\a"
    // and then the whole path.
    end = canonical.find(u'\\', end + 1);
    const bool last = end == std::u16string::npos || end + 1 == canonical.size();
    const auto walk = Walk(canonical.substr(0, end), true);
    if (!walk) return false;
    if (walk->Result() == RootWalk::Outcome::kMissing &&
        (::mkdirat(walk->Folder(), walk->Name().c_str(), 0777) == 0 || errno == EEXIST))
      continue;
    if (walk->Result() == RootWalk::Outcome::kFound) {
      if (S_ISDIR(walk->Entry().st_mode)) continue;
      // A file in the way is an existing name when it stands last, and a broken path when more
      // levels should follow below it.
      return Fail(last ? kAlreadyExists : kPathNotFound);
    }
    if (walk->Result() == RootWalk::Outcome::kMissing) return Fail(errno == ENOENT ? kPathNotFound : ErrorOf(errno));
    return FailWalk(*walk, devicePath, true);
  }
  return Succeed();
}

// The last name is not followed, so a link to a folder is not removed as a folder. The folder must
// be empty.
bool RemoveDirectory(std::u16string_view devicePath) {
  if (IsRoot(devicePath)) return Fail(kAccessDenied);
  const auto walk = Walk(devicePath, false);
  if (!walk) return false;
  if (walk->Result() != RootWalk::Outcome::kFound) return FailWalk(*walk, devicePath, true);
  if (::unlinkat(walk->Folder(), walk->Name().c_str(), AT_REMOVEDIR) == 0) return Succeed();
  // The host may report a folder with content as EEXIST as well as ENOTEMPTY, and ErrorOf alone
  // would make kFileExists of the first.
  return errno == EEXIST ? Fail(kDirNotEmpty) : FailWith(errno);
}

// Removes the entry itself, so a link goes and the file it leads to stays. A folder is not
// removed; that is for RemoveDirectory.
bool DeleteFile(std::u16string_view devicePath) {
  const auto walk = Walk(devicePath, false);
  if (!walk) return false;
  if (walk->Result() != RootWalk::Outcome::kFound) return FailWalk(*walk, devicePath, true);
  return ::unlinkat(walk->Folder(), walk->Name().c_str(), 0) == 0 ? Succeed() : FailWith(errno);
}

// Moves files and folders alike, and a link as the link itself. It does not replace: an existing
// destination is an error unless it is the source entry, as when "\a.txt" becomes "\A.txt".
bool MoveFile(std::u16string_view from, std::u16string_view to) {
  if (IsRoot(from) || IsRoot(to)) return Fail(kAccessDenied);
  const auto source = Walk(from, false);
  if (!source) return false;
  if (source->Result() != RootWalk::Outcome::kFound) return FailWalk(*source, from, true);
  // The destination's folder is matched by case; its name is taken as written, so that a change of
  // case alone renames the entry.
  const auto destination = Walk(to, false);
  if (!destination) return false;
  if (destination->Result() == RootWalk::Outcome::kFound && !SameEntry(destination->Entry(), source->Entry()))
    return Fail(kAlreadyExists);
  if (destination->Result() != RootWalk::Outcome::kFound && destination->Result() != RootWalk::Outcome::kMissing)
    return destination->Result() == RootWalk::Outcome::kMissingFolder ? Fail(kPathNotFound)
                                                                       : FailWalk(*destination, to, true);
  const std::u16string canonical = CanonicalPath(to);
  // Takes the last name out of the path. The search starts one unit before the end to step over a
  // trailing separator: "\a\b" gives "b", and "\a\b\" gives "b\", which the next line shortens.
  std::string name = Utf16ToUtf8(canonical.substr(canonical.find_last_of(u'\\', canonical.size() - 2) + 1));
  if (!name.empty() && name.back() == '\\') name.pop_back();
  if (destination->Name() == ".") name = ".";  // a path that ends in a folder itself: refused by the host
  if (::renameat(source->Folder(), source->Name().c_str(), destination->Folder(), name.c_str()) != 0)
    return Fail(errno == ENOENT ? kPathNotFound : ErrorOf(errno));
  return Succeed();
}

// Opens both files without the redirect, so the copy holds the file that `from` names. The mode
// and times of the source are carried over as well.
bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists) {
  const auto in = File::OpenNoRedirect(from, kRead, kOpenExisting);
  if (!in) return false;
  struct stat sourceStat;
  if (::fstat(in->Descriptor(), &sourceStat) != 0) return FailWith(errno);
  {
    const auto destination = Walk(to, true);
    if (!destination) return false;
    // Must come before the destination is opened: kCreateAlways would empty the source if both
    // paths lead to one file.
    if (destination->Result() == RootWalk::Outcome::kFound && SameEntry(destination->Entry(), sourceStat))
      return Fail(kSharingViolation);
  }

  const auto out = File::OpenNoRedirect(to, kWrite, failIfExists ? kCreateNew : kCreateAlways);
  if (!out) return false;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    uint32_t done = 0;
    // A read that gives nothing is the end of the source: nothing is written, `ok` stays true and
    // the loop ends.
    ok = in->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &done) &&
         (done == 0 || WriteAll(out->Descriptor(), buffer.data(), done, nullptr));
    if (!ok || done == 0) break;
  }
  // Set after the last write, since each write would move the modification time on again.
  const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
  if (ok && (::fchmod(out->Descriptor(), sourceStat.st_mode & 07777) != 0 || ::futimens(out->Descriptor(), times) != 0))
    ok = FailWith(errno);
  if (!ok) {
    // The walk below can record an error of its own, so the one that stopped the copy is kept. The
    // half-written destination is then removed.
    const long error = t_lastError;
    const auto destination = Walk(to, true);
    if (destination && destination->Result() == RootWalk::Outcome::kFound)
      ::unlinkat(destination->Folder(), destination->Name().c_str(), 0);
    return Fail(error);
  }
  return Succeed();
}

// Gives bare names without their folder, files and folders mixed. An empty result has two meanings
// that LastError tells apart: kFileNotFound for a folder without a match, other codes for a folder
// that could not be read.
std::vector<std::u16string> ListDirectory(std::u16string_view devicePath, std::u16string_view pattern) {
  std::vector<std::u16string> names;
  const auto walk = Walk(devicePath, true);
  if (!walk) return names;
  host::UniqueFd folder;
  if (walk->Result() == RootWalk::Outcome::kFound)
    folder = host::UniqueFd(
        ::openat(walk->Folder(), walk->Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  else
    errno = walk->Result() == RootWalk::Outcome::kFailed ? walk->Error() : ENOENT;
  // If no stream could be made, `folder` still owns the descriptor and closes it, and closedir is
  // not called for a null pointer.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(folder ? ::fdopendir(folder.Get()) : nullptr, ::closedir);
  if (!dir) {
    Fail(errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? kPathNotFound : ErrorOf(errno));
    return names;
  }
  folder.Release();  // the stream owns it now
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    std::u16string name = Utf8ToUtf16(raw);
    if (Matches(name, pattern)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    // Names that differ only in case compare as equal here, so the plain comparison settles them;
    // otherwise their order would depend on how the host lists the folder.
    const int order = CompareNoCase(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  t_lastError = names.empty() ? kFileNotFound : kSuccess;
  return names;
}

FileMapping::FileMapping(void* data, uint64_t size, std::unique_ptr<MappingFence> fence)
    : m_data(data), m_size(size), m_fence(std::move(fence)) {}

FileMapping::~FileMapping() {
  // Must go before the unmapping. Left to itself, the member would be destroyed after this body,
  // when the address range may already belong to something else.
  m_fence.reset();
  ::munmap(m_data, m_size);
}

// Maps `size` bytes from the start of the file, or the whole file for a size of 0. A writable
// mapping creates a missing file and enlarges a short one; a read-only one needs the file to be
// there and long enough. The mapping stays valid after `file` closes its descriptor on return.
std::unique_ptr<FileMapping> FileMapping::Map(std::u16string_view devicePath, uint64_t size, bool writable,
                                              uint64_t limit) {
  const auto file = writable ? File::Open(devicePath, kRead | kWrite, kOpenAlways)
                             : File::Open(devicePath, kRead, kOpenExisting);
  if (!file) return nullptr;
  const uint64_t fileSize = file->Size();
  const uint64_t length = size ? size : fileSize;
  // The host cannot map nothing, so an empty file without a given size is refused here.
  if (length == 0) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  if (length > limit) {
    RefuseTooLarge(file->Path(), limit);
    return nullptr;
  }
  // A read-only mapping cannot make the file grow, and touching whole pages past its end would
  // fault.
  if (length > fileSize && !writable) {
    Fail(kAccessDenied);
    return nullptr;
  }
  if (writable) {
    // Room for every page now, the holes of a file sized by another included: a page that the disk
    // has no room for faults when it is touched.
    const int error = ::posix_fallocate(file->Descriptor(), 0, static_cast<off_t>(length));
    // posix_fallocate returns its error and leaves errno alone, so the value itself is passed on.
    if (error != 0) {
      FailWith(error);
      return nullptr;
    }
  }
  const int protection = PROT_READ | (writable ? PROT_WRITE : 0);
  void* data = ::mmap(nullptr, length, protection, MAP_SHARED, file->Descriptor(), 0);
  if (data == MAP_FAILED) {
    // ErrorOf has no case for ENOMEM and would call it access denied, so a length that finds no
    // room is reported as a bad parameter.
    FailWith(errno == ENOMEM ? EINVAL : errno);
    return nullptr;
  }
  auto fence = MappingFence::Guard(data, length, protection);
  // No FileMapping owns the memory yet, so it has to be unmapped by hand.
  if (!fence) {
    ::munmap(data, length);
    Fail(kNotEnoughQuota);
    return nullptr;
  }
  Succeed();
  return std::unique_ptr<FileMapping>(new FileMapping(data, length, std::move(fence)));
}

// Waits until the changed pages are written to the file. A mapping that its fence calls damaged is
// refused first, so success is not reported for it.
bool FileMapping::Flush() {
  if (Damaged()) return Fail(kFileInvalid);
  return ::msync(m_data, m_size, MS_SYNC) == 0 ? Succeed() : FailWith(errno);
}

bool FileMapping::Damaged() const { return m_fence->Damaged(); }

// Keeps only the file name of the running program and places it in "\windows\", wherever the host
// has it. The result is a name to show or compare; no such file need exist under the device root.
// Empty when the host gives no file.
std::u16string ExecutablePath() {
  const std::string file = host::ExecutableFile();
  return file.empty() ? std::u16string() : u"\\windows\\" + Utf8ToUtf16(host::FileNameOf(file));
}

// Does the same for the file that host::ModuleFile gives for the address.
std::u16string ModulePath(const void* address) {
  const std::string file = host::ModuleFile(address);
  return file.empty() ? std::u16string() : u"\\windows\\" + Utf8ToUtf16(host::FileNameOf(file));
}

}  // namespace platform::files
