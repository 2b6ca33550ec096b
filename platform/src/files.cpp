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
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "host_files.h"
#include "platform/text.h"

namespace platform::files {
namespace {

thread_local long t_lastError = kSuccess;

std::mutex& RootLock() {
  static std::mutex lock;
  return lock;
}

std::string& Root() {
  static std::string root = [] {
    const char* env = std::getenv("TESSEL7_ROOT");
    return std::string(env && *env ? env : "./device");
  }();
  return root;
}

std::mutex& RedirectLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const ReadRedirect>& Redirect() {
  static std::shared_ptr<const ReadRedirect> redirect;
  return redirect;
}

// Records the error of this thread's failed call; returns false for the caller to pass on.
bool Fail(long error) {
  t_lastError = error;
  return false;
}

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

bool FailWith(int error) { return Fail(ErrorOf(error)); }

// A missing entry: kFileNotFound when its folder exists, else kPathNotFound.
bool FailMissing(const std::string& hostPath) {
  struct stat st;
  const std::string folder = host::FolderOf(hostPath);
  return Fail(::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound);
}

// The host error of an operation on an existing or missing entry at `hostPath`.
bool FailOn(const std::string& hostPath, int error) {
  return error == ENOENT ? FailMissing(hostPath) : FailWith(error);
}

// The mode a new file is created with; the umask applies to it.
mode_t ModeOf(Privacy privacy) { return privacy == Privacy::kPrivate ? 0600 : 0666; }

// A private file that others could reach is narrowed to 0600, when it is this user's to change.
void Narrow(int fd, const struct stat& st) {
  if ((st.st_mode & 0077) != 0 && st.st_uid == ::geteuid()) ::fchmod(fd, st.st_mode & 0700);
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::vector<std::u16string_view> Components(std::u16string_view canonical) {
  std::vector<std::u16string_view> parts;
  size_t i = 0;
  while (i < canonical.size()) {
    if (IsSeparator(canonical[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < canonical.size() && !IsSeparator(canonical[end])) ++end;
    parts.push_back(canonical.substr(i, end - i));
    i = end;
  }
  return parts;
}

std::string RootFolder() {
  std::string root = DeviceRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The host path of a device path, or nothing (with the error recorded) for a path that names no
// file: empty, or holding a null unit.
std::optional<std::string> Resolve(std::u16string_view devicePath) {
  if (devicePath.find(u'\0') != std::u16string_view::npos) {
    Fail(kInvalidParameter);
    return std::nullopt;
  }
  std::string hostPath = HostPath(devicePath);
  if (hostPath.empty()) {
    Fail(kPathNotFound);
    return std::nullopt;
  }
  return hostPath;
}

bool IsRoot(std::u16string_view devicePath) { return CanonicalPath(devicePath) == u"\\"; }

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

uint64_t FileTimeOf(const timespec& t) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  return static_cast<uint64_t>((t.tv_sec + kSecondsFrom1601To1970) * 10000000 + t.tv_nsec / 100);
}

bool WriteAll(int fd, const void* data, size_t size, size_t* written) {
  size_t total = 0;
  while (total < size) {
    const ssize_t n = ::write(fd, static_cast<const char*>(data) + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = total;
      return FailWith(n < 0 ? (errno == EBADF ? EACCES : errno) : ENOSPC);
    }
    total += static_cast<size_t>(n);
  }
  if (written) *written = total;
  return true;
}

// '*' and '?' over UTF-16 units, without regard to case.
bool Matches(std::u16string_view name, std::u16string_view pattern) {
  if (pattern == u"*.*") return true;
  size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || ToLower(pattern[p]) == ToLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

long LastError() { return t_lastError; }

void SetDeviceRoot(const std::string& hostFolder) {
  std::lock_guard<std::mutex> guard(RootLock());
  Root() = hostFolder;
}

std::string DeviceRoot() {
  std::lock_guard<std::mutex> guard(RootLock());
  return Root();
}

std::u16string CanonicalPath(std::u16string_view devicePath) {
  if (devicePath.empty()) return {};
  std::vector<std::u16string_view> kept;
  for (const auto part : Components(devicePath)) {
    if (part == u"..") {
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
  if (canonical.empty() || IsSeparator(devicePath.back())) canonical += u'\\';
  return canonical;
}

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

std::optional<std::u16string> DevicePath(const std::string& hostPath) {
  namespace fs = std::filesystem;
  if (hostPath.empty()) return std::nullopt;
  std::error_code error;
  const fs::path root = fs::weakly_canonical(fs::absolute(RootFolder(), error), error);
  if (error) return std::nullopt;
  const fs::path path = fs::weakly_canonical(fs::absolute(hostPath, error), error);
  if (error) return std::nullopt;
  const fs::path relative = path.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  std::u16string devicePath;
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    devicePath += u'\\';
    devicePath += Utf8ToUtf16(part.string());
  }
  return devicePath.empty() ? u"\\" : devicePath;
}

File::File(int descriptor, std::u16string path) : m_fd(descriptor), m_path(std::move(path)) {}

File::~File() { ::close(m_fd); }

std::unique_ptr<File> File::Open(std::u16string_view devicePath, uint32_t access, Disposition disposition,
                                 Privacy privacy) {
  if (access == kRead && disposition == kOpenExisting) {
    std::shared_ptr<const ReadRedirect> redirect;
    {
      std::lock_guard<std::mutex> guard(RedirectLock());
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
  if (disposition < kCreateNew || disposition > kTruncateExisting ||
      (disposition == kTruncateExisting && !(access & kWrite))) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  const auto hostPath = Resolve(devicePath);
  if (!hostPath) return nullptr;
  const char* path = hostPath->c_str();

  int flags = O_CLOEXEC;
  if (access & kWrite) flags |= (access & kRead) ? O_RDWR : O_WRONLY;
  const mode_t kMode = ModeOf(privacy);

  int fd = -1;
  bool existed = false;
  switch (disposition) {
    case kCreateNew:
      fd = ::open(path, flags | O_CREAT | O_EXCL, kMode);
      break;
    case kCreateAlways:
      fd = ::open(path, flags | O_CREAT | O_EXCL, kMode);
      if (fd < 0 && errno == EEXIST) {
        existed = true;
        fd = ::open(path, flags | O_TRUNC);
      }
      break;
    case kOpenExisting:
      fd = ::open(path, flags);
      break;
    case kOpenAlways:
      fd = ::open(path, flags);
      existed = fd >= 0;
      if (fd < 0 && errno == ENOENT) fd = ::open(path, flags | O_CREAT, kMode);
      break;
    case kTruncateExisting:
      fd = ::open(path, flags | O_TRUNC);
      break;
  }
  if (fd < 0) {
    FailOn(*hostPath, errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(kAccessDenied);
    return nullptr;
  }
  if (privacy == Privacy::kPrivate && (access & kWrite)) Narrow(fd, st);
  t_lastError = existed && (disposition == kCreateAlways || disposition == kOpenAlways) ? kAlreadyExists : kSuccess;
  return std::unique_ptr<File>(new File(fd, CanonicalPath(devicePath)));
}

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

bool File::SetEndOfFile() {
  const int64_t position = Position();
  if (position < 0) return false;
  if (::ftruncate(m_fd, position) != 0) return FailWith(errno == EBADF || errno == EINVAL ? EACCES : errno);
  return Succeed();
}

bool File::Flush() { return ::fsync(m_fd) == 0 ? Succeed() : FailWith(errno); }

const std::u16string& File::Path() const { return m_path; }

int File::Descriptor() const { return m_fd; }

bool File::Lock(LockKind kind, bool wait) {
  const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  int rc;
  do rc = ::flock(m_fd, operation);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return Succeed();
  return errno == EWOULDBLOCK ? Fail(kLockViolation) : FailWith(errno);
}

bool File::Unlock() { return ::flock(m_fd, LOCK_UN) == 0 ? Succeed() : FailWith(errno); }

std::optional<std::vector<uint8_t>> ReadWholeFile(std::u16string_view devicePath) {
  const auto file = File::Open(devicePath, kRead, kOpenExisting);
  if (!file) return std::nullopt;
  std::vector<uint8_t> content(static_cast<size_t>(file->Size()));
  size_t total = 0;
  for (;;) {
    if (total == content.size()) content.resize(content.size() + 4096);
    uint32_t done = 0;
    const uint32_t want = static_cast<uint32_t>(std::min<size_t>(content.size() - total, 1u << 30));
    if (!file->Read(content.data() + total, want, &done)) return std::nullopt;
    total += done;
    if (done < want) break;
  }
  content.resize(total);
  return content;
}

bool WriteWholeFile(std::u16string_view devicePath, const void* data, size_t size, Privacy privacy) {
  if (size > 0 && !data) return Fail(kInvalidParameter);
  const std::u16string canonical = CanonicalPath(devicePath);
  if (canonical.empty() || canonical.back() == u'\\') return Fail(kInvalidParameter);  // names a folder
  const std::u16string folder = canonical.substr(0, canonical.rfind(u'\\') + 1);
  if (folder != u"\\" && !CreateDirectories(folder)) return false;
  const auto hostPath = Resolve(canonical);
  if (!hostPath) return false;

  // A shared file's replacement keeps the permissions of the file it replaces.
  std::optional<mode_t> kept;
  struct stat st;
  if (::stat(hostPath->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(kAccessDenied);
    if (privacy == Privacy::kShared) kept = st.st_mode & 07777;
  }

  // The new content goes to a temporary file beside the target, then replaces it in one rename.
  static std::atomic<unsigned> counter{0};
  const std::string prefix = host::FolderOf(*hostPath) + "/." + host::FileNameOf(*hostPath) + "." +
                             std::to_string(::getpid()) + ".";
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = prefix + std::to_string(counter++) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ModeOf(privacy));
    if (fd < 0 && errno != EEXIST) return FailOn(temporary, errno);
  }
  if (fd < 0) return Fail(kAccessDenied);
  bool ok = WriteAll(fd, data, size, nullptr);
  if (ok && ((kept && ::fchmod(fd, *kept) != 0) || ::fsync(fd) != 0)) ok = FailWith(errno);
  if (::close(fd) != 0 && ok) ok = FailWith(errno);
  if (ok && ::rename(temporary.c_str(), hostPath->c_str()) != 0) ok = FailWith(errno);
  if (!ok) {
    const long error = t_lastError;
    ::unlink(temporary.c_str());
    return Fail(error);
  }
  return Succeed();
}

void SetReadRedirect(ReadRedirect redirect) {
  auto shared = redirect ? std::make_shared<const ReadRedirect>(std::move(redirect)) : nullptr;
  std::lock_guard<std::mutex> guard(RedirectLock());
  Redirect() = std::move(shared);
}

std::optional<FileInfo> GetFileInfo(std::u16string_view devicePath) {
  const auto hostPath = Resolve(devicePath);
  if (!hostPath) return std::nullopt;
  struct stat st;
  if (::stat(hostPath->c_str(), &st) != 0) {
    FailOn(*hostPath, errno);
    return std::nullopt;
  }
  FileInfo info;
  if (S_ISDIR(st.st_mode)) info.attributes |= kAttributeDirectory;
  if (!(st.st_mode & S_IWUSR)) info.attributes |= kAttributeReadOnly;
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

bool Exists(std::u16string_view devicePath) { return GetAttributes(devicePath) != kInvalidAttributes; }

bool CreateDirectory(std::u16string_view devicePath) {
  const auto hostPath = Resolve(devicePath);
  if (!hostPath) return false;
  if (::mkdir(hostPath->c_str(), 0777) == 0) return Succeed();
  return Fail(errno == EEXIST ? kAlreadyExists : errno == ENOENT ? kPathNotFound : ErrorOf(errno));
}

bool CreateDirectories(std::u16string_view devicePath) {
  const auto hostPath = Resolve(devicePath);
  if (!hostPath) return false;
  // Each level below the root in turn; the levels that exist are already matched by case.
  size_t end = RootFolder().size();
  while (end != std::string::npos) {
    end = hostPath->find('/', end + 1);
    const std::string level = hostPath->substr(0, end);
    if (::mkdir(level.c_str(), 0777) == 0) continue;
    if (errno != EEXIST) return Fail(errno == ENOENT ? kPathNotFound : ErrorOf(errno));
    struct stat st;
    if (::stat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return Fail(end == std::string::npos || end + 1 == hostPath->size() ? kAlreadyExists : kPathNotFound);
  }
  return Succeed();
}

bool RemoveDirectory(std::u16string_view devicePath) {
  if (IsRoot(devicePath)) return Fail(kAccessDenied);
  const auto hostPath = Resolve(devicePath);
  if (!hostPath) return false;
  if (::rmdir(hostPath->c_str()) == 0) return Succeed();
  return errno == EEXIST ? Fail(kDirNotEmpty) : FailOn(*hostPath, errno);
}

bool DeleteFile(std::u16string_view devicePath) {
  const auto hostPath = Resolve(devicePath);
  if (!hostPath) return false;
  return ::unlink(hostPath->c_str()) == 0 ? Succeed() : FailOn(*hostPath, errno);
}

bool MoveFile(std::u16string_view from, std::u16string_view to) {
  if (IsRoot(from) || IsRoot(to)) return Fail(kAccessDenied);
  const auto source = Resolve(from);
  if (!source) return false;
  struct stat sourceStat;
  if (::lstat(source->c_str(), &sourceStat) != 0) return FailOn(*source, errno);

  if (!Resolve(to)) return false;
  // The destination's folder is matched by case; its name is taken as written, so that a change of
  // case alone renames the entry.
  const std::u16string canonical = CanonicalPath(to);
  const size_t slash = canonical.find_last_of(u'\\', canonical.size() - 2);
  const auto folder = Resolve(canonical.substr(0, slash + 1));
  if (!folder) return false;
  std::string name = Utf16ToUtf8(canonical.substr(slash + 1));
  if (!name.empty() && name.back() == '\\') name.pop_back();
  const std::string folderPath = folder->back() == '/' ? folder->substr(0, folder->size() - 1) : *folder;
  if (const auto existing = host::FindEntryNoCase(folderPath, name)) {
    struct stat st;
    const std::string existingPath = folderPath + "/" + *existing;
    if (::lstat(existingPath.c_str(), &st) == 0 && !SameEntry(st, sourceStat)) return Fail(kAlreadyExists);
  }
  const std::string destination = folderPath + "/" + name;
  if (::rename(source->c_str(), destination.c_str()) != 0)
    return Fail(errno == ENOENT ? kPathNotFound : ErrorOf(errno));
  return Succeed();
}

bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists) {
  const auto in = File::OpenNoRedirect(from, kRead, kOpenExisting);
  if (!in) return false;
  struct stat sourceStat;
  if (::fstat(in->Descriptor(), &sourceStat) != 0) return FailWith(errno);
  const auto destination = Resolve(to);
  if (!destination) return false;
  struct stat st;
  if (::stat(destination->c_str(), &st) == 0 && SameEntry(st, sourceStat)) return Fail(kSharingViolation);

  const auto out = File::OpenNoRedirect(to, kWrite, failIfExists ? kCreateNew : kCreateAlways);
  if (!out) return false;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    uint32_t done = 0;
    ok = in->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &done) &&
         (done == 0 || WriteAll(out->Descriptor(), buffer.data(), done, nullptr));
    if (!ok || done == 0) break;
  }
  const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
  if (ok && (::fchmod(out->Descriptor(), sourceStat.st_mode & 07777) != 0 || ::futimens(out->Descriptor(), times) != 0))
    ok = FailWith(errno);
  if (!ok) {
    const long error = t_lastError;
    ::unlink(destination->c_str());
    return Fail(error);
  }
  return Succeed();
}

std::vector<std::u16string> ListDirectory(std::u16string_view devicePath, std::u16string_view pattern) {
  std::vector<std::u16string> names;
  const auto hostPath = Resolve(devicePath);
  if (!hostPath) return names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(hostPath->c_str()), ::closedir);
  if (!dir) {
    Fail(errno == ENOENT || errno == ENOTDIR ? kPathNotFound : ErrorOf(errno));
    return names;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    std::u16string name = Utf8ToUtf16(raw);
    if (Matches(name, pattern)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    const int order = CompareNoCase(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  t_lastError = names.empty() ? kFileNotFound : kSuccess;
  return names;
}

FileMapping::FileMapping(void* data, uint64_t size) : m_data(data), m_size(size) {}

FileMapping::~FileMapping() { ::munmap(m_data, m_size); }

std::unique_ptr<FileMapping> FileMapping::Map(std::u16string_view devicePath, uint64_t size, bool writable) {
  const auto file = writable ? File::Open(devicePath, kRead | kWrite, kOpenAlways)
                             : File::Open(devicePath, kRead, kOpenExisting);
  if (!file) return nullptr;
  const uint64_t fileSize = file->Size();
  const uint64_t length = size ? size : fileSize;
  if (length == 0) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  if (length > fileSize) {
    if (!writable) {
      Fail(kAccessDenied);
      return nullptr;
    }
    // Reserve the room now: a mapping past what the disk can hold faults when touched.
    const int error = ::posix_fallocate(file->Descriptor(), static_cast<off_t>(fileSize),
                                        static_cast<off_t>(length - fileSize));
    if (error != 0) {
      FailWith(error);
      return nullptr;
    }
  }
  void* data = ::mmap(nullptr, length, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, file->Descriptor(), 0);
  if (data == MAP_FAILED) {
    FailWith(errno == ENOMEM ? EINVAL : errno);
    return nullptr;
  }
  Succeed();
  return std::unique_ptr<FileMapping>(new FileMapping(data, length));
}

bool FileMapping::Flush() { return ::msync(m_data, m_size, MS_SYNC) == 0 ? Succeed() : FailWith(errno); }

std::u16string ExecutablePath() {
  const std::string file = host::ExecutableFile();
  return file.empty() ? std::u16string() : u"\\windows\\" + Utf8ToUtf16(host::FileNameOf(file));
}

std::u16string ModulePath(const void* address) {
  const std::string file = host::ModuleFile(address);
  return file.empty() ? std::u16string() : u"\\windows\\" + Utf8ToUtf16(host::FileNameOf(file));
}

}  // namespace platform::files
