// MutexFolder.h - the device root's folder ".mutexes", where the named mutexes' files live (internal
// to the platform library). The folder is made private to the user (0700), so that no other user can
// take a name first: in a folder anyone may write to, a name that can be worked out can be taken,
// and the mutex would be lost to its programs. It is held open while a mutex lives, and every file
// is opened in it, never through a link. A root with no such folder to offer (no root folder,
// ".mutexes" a file, a link or another user's, no permission to make it) gives none: the folder is
// not valid and says why.
#pragma once

#include <string>

#include "UniqueFd.h"

namespace platform {

class MutexFolder {
 public:
  // Opens the device root's folder, making it when missing.
  MutexFolder();

  bool Valid() const { return static_cast<bool>(m_fd); }
  // Why there is no folder, with the error behind it, when it is not valid.
  const char16_t* Refusal() const { return m_refusal; }
  int Error() const { return m_error; }

  // Opens the file of that name for reading and writing, making it when missing; never through a
  // link and never waiting for a FIFO's other end. -1 and errno when it can't.
  int Open(const std::string& file) const;
  void Remove(const std::string& file) const;
  // The file's path from the device root, as another process opening the name takes it.
  std::string PathOf(const std::string& file) const;

 private:
  host::UniqueFd OpenFolder();
  host::UniqueFd Refuse(const char16_t* refusal, int error);  // no folder, and why

  std::string m_root;
  host::UniqueFd m_fd;
  const char16_t* m_refusal = nullptr;
  int m_error = 0;
};

}  // namespace platform
