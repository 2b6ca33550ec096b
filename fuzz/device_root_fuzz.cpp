// device_root_fuzz.cpp - libFuzzer target: the file layer's rules on a device root that any bytes
// build, as a hostile scene folder could be laid out. The bytes are a list of steps: each makes a
// folder, a file, a FIFO or a link (whose target may stay inside the root, climb out of it with
// "..", or name a host path inside or outside it) in the root, or calls the file layer on a device
// path (open by every access and disposition, whole reads under a cap, whole writes, folders,
// removal, moves, copies, listings, mappings, host paths for libraries). After each call and at
// the end the target checks that nothing reached outside the root: every file opened is a regular
// file under the root's real folder, every whole read kept to its cap, every host path handed out
// lies under the root, and the folder beside the root is as it was. A FIFO that an open waited on
// would stop the run (libFuzzer's time-out).
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

namespace files = platform::files;
namespace fs = std::filesystem;

struct Places {
  std::string base;     // holds the root and the folder beside it
  std::string root;     // the device root as given
  std::string real;     // its real folder
  std::string outside;  // a folder beside the root with one file, "secret"
};

const Places& Folders() {
  // In memory where the machine has a folder for it: whole writes sync their files, which on a disk
  // would take most of each run.
  static const fuzz::TempFolder folder([] {
    if (fs::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    return "t7root";
  }());
  static const Places places = [] {
    Places p;
    p.base = folder.Path();
    p.root = p.base + "/root";
    p.outside = p.base + "/outside";
    fs::create_directories(p.root);
    fs::create_directories(p.outside);
    std::ofstream(p.outside + "/secret") << "secret";
    char real[PATH_MAX];
    if (!::realpath(p.root.c_str(), real)) std::abort();
    p.real = real;
    platform::SetDebugSink([](std::u16string_view) {});  // the refusals' lines
    files::SetDeviceRoot(p.root);
    return p;
  }();
  return places;
}

class Steps {
 public:
  Steps(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool More() const { return m_at < m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

  // A name of an entry: plain names only, so that what the target makes stays in the root.
  std::string Name() {
    static const char* const kNames[] = {"a", "B", "c.txt", "C.TXT", "d", "pipe", "link", "e.lua"};
    return kNames[Byte() % (sizeof kNames / sizeof *kNames)];
  }
  // A host path below the root, of plain names.
  std::string HostPart() {
    std::string path = Name();
    for (int more = Byte() % 3; more > 0; --more) path += "/" + Name();
    return path;
  }
  // A device path, with "." and ".." among its parts and either separator.
  std::u16string DevicePath() {
    std::u16string path;
    for (int parts = 1 + Byte() % 4; parts > 0; --parts) {
      path += Byte() % 2 ? u'\\' : u'/';
      const uint8_t pick = Byte();
      path += pick % 7 == 0 ? u".." : pick % 11 == 0 ? u"." : platform::Utf8ToUtf16(Name());
    }
    return path;
  }
  // What a link names: inside the root, out of it and back, or another host path.
  std::string Target() {
    const Places& p = Folders();
    switch (Byte() % 7) {
      case 0: return HostPart();
      case 1: return "../" + HostPart();
      case 2: return "../root/" + HostPart();
      case 3: return p.root + "/" + HostPart();
      case 4: return p.real + "/" + HostPart();
      case 5: return p.outside + (Byte() % 2 ? "/secret" : "");
      default: return Byte() % 2 ? "/dev/zero" : "..";
    }
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

bool Under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// An open file must be a regular file inside the root.
void CheckOpened(const files::File& file) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(file.Descriptor());
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  struct stat st;
  if (n <= 0 || ::fstat(file.Descriptor(), &st) != 0) std::abort();
  target[n] = '\0';
  if (!Under(target, Folders().real) || !S_ISREG(st.st_mode)) std::abort();
}

// A host path handed to a library must lie under the root (or be the root) with no link on the way.
void CheckHostPath(const std::string& path) {
  const Places& p = Folders();
  if (path == p.root) return;
  if (!Under(path, p.root)) std::abort();
  char real[PATH_MAX];
  const std::string folder = path.substr(0, path.rfind('/'));
  if (::realpath(folder.c_str(), real) && std::string(real) != p.real && !Under(real, p.real)) std::abort();
}

// Nothing beside the root was made, changed or removed.
void CheckOutside() {
  const Places& p = Folders();
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(p.base)) {
    const std::string name = entry.path().filename().string();
    if (name != "root" && name != "outside") std::abort();
    ++entries;
  }
  std::ifstream secret(p.outside + "/secret");
  const std::string content(std::istreambuf_iterator<char>(secret), {});
  if (entries != 2 || content != "secret" || std::distance(fs::directory_iterator(p.outside), {}) != 1) std::abort();
}

// Makes an entry in the root; its folders are made as needed, and nothing is made through a link
// (the target itself must not reach outside).
void Make(Steps& steps, int kind) {
  const Places& p = Folders();
  const std::string part = steps.HostPart();
  std::string path = p.root;
  for (size_t at = 0, end; (end = part.find('/', at)) != std::string::npos; at = end + 1) {
    path += "/" + part.substr(at, end - at);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && ::mkdir(path.c_str(), 0700) != 0) return;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  }
  path = p.root + "/" + part;
  switch (kind) {
    case 0: ::mkdir(path.c_str(), 0700); break;
    case 1: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      const std::string content(steps.Byte() % 40, 'x');
      if (fd >= 0) {
        (void)!::write(fd, content.data(), content.size());
        ::close(fd);
      }
      break;
    }
    case 2: ::mkfifo(path.c_str(), 0600); break;
    default: ::symlink(steps.Target().c_str(), path.c_str()); break;
  }
}

void Call(Steps& steps) {
  const std::u16string path = steps.DevicePath();
  switch (steps.Byte() % 12) {
    case 0: {
      static const uint32_t kAccess[] = {files::kRead, files::kWrite, files::kRead | files::kWrite};
      const uint32_t access = kAccess[steps.Byte() % 3];
      const auto disposition = static_cast<files::Disposition>(steps.Byte() % 7);
      if (const auto file = files::File::OpenNoRedirect(path, access, disposition)) {
        CheckOpened(*file);
        uint32_t done = 0;
        if (access & files::kWrite) file->Write("written", 7, &done);
      }
      break;
    }
    case 1: {
      const uint64_t limit = steps.Byte() % 48;
      if (const auto bytes = files::ReadWholeFile(path, limit); bytes && bytes->size() > limit) std::abort();
      break;
    }
    case 2: files::WriteWholeFile(path, "whole", 5); break;
    case 3: files::CreateDirectories(path); break;
    case 4: files::CreateDirectory(path); break;
    case 5: files::DeleteFile(path); break;
    case 6: files::RemoveDirectory(path); break;
    case 7: files::MoveFile(path, steps.DevicePath()); break;
    case 8: files::CopyFile(path, steps.DevicePath(), steps.Byte() % 2); break;
    case 9: files::ListDirectory(path); files::GetFileInfo(path); break;
    case 10: {
      const bool writable = steps.Byte() % 2;
      if (const auto mapping = files::FileMapping::Map(path, steps.Byte() % 64, writable, 32)) {
        if (mapping->Size() > 32) std::abort();
      }
      break;
    }
    default:
      if (const auto host = files::ConfinedHostPath(path)) CheckHostPath(*host);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Places& p = Folders();
  std::error_code ignored;
  fs::remove_all(p.root, ignored);
  fs::create_directories(p.root);
  Steps steps(data, size);
  for (int step = 0; steps.More() && step < 64; ++step) {
    const uint8_t kind = steps.Byte() % 6;
    if (kind < 4)
      Make(steps, kind);
    else
      Call(steps);
  }
  CheckOutside();
  return 0;
}
