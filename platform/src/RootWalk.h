// RootWalk.h - a device path resolved inside the device root (internal to the platform library), so
// that no open, query, creation or removal of the file layer reaches a file outside it.
//
// The walk starts at the root's own folder (the root itself is the user's choice: links on the way
// to it are followed) and takes one component at a time, matched without regard to case, never
// letting the system follow a link: each folder is opened with O_NOFOLLOW from the one before. A
// link met on the way is read and its target walked in its place when the target stays inside the
// root (a relative link whose ".." do not climb above the root, or an absolute one naming a place
// under the root's real folder or under the root as given); any other link ends the walk as out of
// the root. The walk ends holding the folder of the last entry open, and what is done next is done
// with the *at calls relative to it, with O_NOFOLLOW on the entry: a link swapped in on the way after
// the walk passed it changes nothing, and one swapped in for the entry itself is refused.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "UniqueFd.h"

namespace platform::files::detail {

// The components of a device path, between its separators ('\\' or '/').
std::vector<std::u16string_view> Components(std::u16string_view devicePath);

class RootWalk {
 public:
  enum class Outcome {
    kFound,          // the entry exists: Folder(), Name() and Entry() describe it
    kMissing,        // its folder exists, the entry does not: Folder() and Name() say where it would be
    kMissingFolder,  // a folder on the way is missing or is no folder
    kOutOfRoot,      // a link on the way leads out of the root: Link() and Target() name it
    kFailed,         // the host refused a step: Error() is its errno
  };

  // Walks `canonicalPath` (a canonical device path) from `rootFolder`. With `followLast` a link that
  // is the last entry is followed too (for opens and queries); without, the link itself is the entry
  // (for removing or renaming it). A path with a trailing separator names a folder.
  RootWalk(const std::string& rootFolder, std::u16string_view canonicalPath, bool followLast);

  Outcome Result() const { return m_outcome; }
  int Error() const { return m_error; }
  // The folder that holds the entry, open (O_PATH); for the root itself, or a path that ends in a
  // folder reached through ".." or ".", the folder itself, with Name() ".".
  int Folder() const { return m_folders.empty() ? -1 : m_folders.back().Get(); }
  const std::string& Name() const { return m_name; }
  const struct stat& Entry() const { return m_entry; }  // lstat of the entry (kFound)
  // The host path walked: the root folder, the names as found, the entry's name.
  std::string HostPath() const;
  // kOutOfRoot: the device path of the link that leads out, and what it names.
  std::u16string Link() const { return m_link; }
  const std::string& Target() const { return m_target; }

 private:
  void Run(std::u16string_view canonicalPath, bool followLast);
  void Enter(const std::vector<std::string>& parts);  // back to the root, with these parts to walk first
  void Stop(Outcome outcome, int error = 0);

  std::string m_rootFolder;
  std::vector<host::UniqueFd> m_folders;  // the root, then each folder walked into
  std::vector<std::string> m_names;       // the names of the folders after the root, as found
  std::vector<std::string> m_pending;     // the components still to walk, the next one last
  Outcome m_outcome = Outcome::kFailed;
  int m_error = 0;
  std::string m_name;
  struct stat m_entry {};
  std::u16string m_link;
  std::string m_target;
};

}  // namespace platform::files::detail
