// FullFileSystem.cpp - a child process on a full tmpfs of its own.
#include "support/FullFileSystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace t7test {
namespace {

constexpr int kSkipped = 77;

// Tells the parent why the child can't go on, and ends it as skipped.
[[noreturn]] void Skip(int pipe, const char* why) {
  const int error = errno;
  const std::string text = std::string(why) + ": " + std::strerror(error);
  (void)!::write(pipe, text.data(), text.size());
  ::_exit(kSkipped);
}

bool WriteText(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// A mount namespace of this process's own: as root directly, else inside a user namespace in which
// this user is root.
bool OwnMountNamespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

void MakeRoom(const std::string& folder) { ::unlink((folder + "/filler").c_str()); }

// Writes into the folder until the file system has no block left.
void FillUp(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::vector<char> block(4096, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

ChildOutcome OnFullFileSystem(const std::function<int(const std::string& folder)>& body) {
  ChildOutcome outcome;
  std::string folder = (std::filesystem::temp_directory_path() / "t7full.XXXXXX").string();
  int pipe[2];
  if (!::mkdtemp(folder.data()) || ::pipe2(pipe, O_CLOEXEC) != 0) {
    outcome.skipped = "no folder or pipe for the child";
    return outcome;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (!OwnMountNamespace()) Skip(pipe[1], "no mount namespace of the test's own");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      Skip(pipe[1], "mounts can't be made private");
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) Skip(pipe[1], "no tmpfs");
    FillUp(folder);
    ::_exit(body(folder));
  }
  ::close(pipe[1]);
  int status = 0;
  if (child > 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  char why[512];
  const ssize_t told = ::read(pipe[0], why, sizeof why);
  ::close(pipe[0]);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (child < 0) {
    outcome.skipped = "no child process";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped && told > 0) {
    outcome.skipped = std::string(why, static_cast<size_t>(told));
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  } else {
    outcome.exitCode = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace t7test
