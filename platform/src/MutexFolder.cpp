// MutexFolder.cpp - the device root's folder ".mutexes", where the named mutexes' files live.
#include "MutexFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/files.h"

namespace platform {
namespace {

// The folder is opened once, at construction; Open and Remove then work relative to that
// descriptor, so they keep reaching the same directory even if its path is later renamed, while
// PathOf only joins text.
constexpr const char* kFolder = ".mutexes";

}  // namespace

MutexFolder::MutexFolder() {
  std::error_code ignored;
  // On failure this gives an empty path, which the open in OpenFolder then refuses with ENOENT.
  m_root = std::filesystem::absolute(files::DeviceRoot(), ignored).string();
  // Called from the body because Refuse sets m_refusal and m_error, whose default initializers
  // would run after one for m_fd and wipe them.
  m_fd = OpenFolder();
}

host::UniqueFd MutexFolder::OpenFolder() {
  host::UniqueFd root(open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) return Refuse(u"the device root is not a folder", errno);
  // EEXIST says nothing of what holds the name; the steps below decide that.
  if (mkdirat(root.Get(), kFolder, 0700) != 0 && errno != EEXIST)
    return Refuse(u"cannot make the folder \".mutexes\" in the device root", errno);
  host::UniqueFd folder(openat(root.Get(), kFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    const int error = errno;
    return Refuse(error == ELOOP || error == ENOTDIR ? u"\".mutexes\" in the device root is not a folder of the root"
                                                     : u"cannot open the folder \".mutexes\" of the device root",
                  error);
  }
  struct stat st;
  if (fstat(folder.Get(), &st) != 0) return Refuse(u"cannot read the folder \".mutexes\" of the device root", errno);
  if (st.st_uid != geteuid())
    return Refuse(u"the folder \".mutexes\" of the device root belongs to another user", EACCES);
  // An existing 0755 folder gives 0055 here and is narrowed; 0700 gives 0.
  if ((st.st_mode & 0077) != 0 && fchmod(folder.Get(), 0700) != 0)
    return Refuse(u"cannot keep the folder \".mutexes\" of the device root to this user", errno);
  return folder;
}

host::UniqueFd MutexFolder::Refuse(const char16_t* refusal, int error) {
  m_refusal = refusal;
  m_error = error;
  return host::UniqueFd();
}

int MutexFolder::Open(const std::string& file) const {
  // The mode applies only to a file made here; an existing one keeps its own.
  return openat(m_fd.Get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
}

void MutexFolder::Remove(const std::string& file) const { unlinkat(m_fd.Get(), file.c_str(), 0); }

std::string MutexFolder::PathOf(const std::string& file) const { return m_root + "/" + kFolder + "/" + file; }

}  // namespace platform
