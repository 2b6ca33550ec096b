// host_files.cpp - folder entries matched without regard to case, and the files of the running
// program and of loaded modules.
#include "host_files.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>

#include "UniqueFd.h"
#include "platform/text.h"

namespace platform::host {

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
  // O_PATH needs no read permission on the folder, so an exact name can be found even where
  // listing is refused.
  const UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return FindEntryNoCase(fd.Get(), name);
}

std::optional<std::string> FindEntryNoCase(int folderFd, std::string_view name) {
  const std::string exact(name);
  struct stat st;
  // An exact match avoids the listing. Links are not followed, so a dangling one still counts as
  // an entry.
  if (::fstatat(folderFd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;

  // An O_PATH descriptor can't be listed, and a fresh one leaves the caller's read position alone.
  UniqueFd listing(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing.Get()), ::closedir);
  // On failure `listing` still owns the descriptor and closes it.
  if (!dir) return std::nullopt;
  listing.Release();  // the stream owns it now
  const std::u16string wanted = Utf8ToUtf16(name);
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string candidate = entry->d_name;
    // Keeps the lowest name whatever order the folder lists them in: for "abc", "ABC" wins over
    // "Abc".
    if (found && candidate >= *found) continue;
    const std::u16string units = Utf8ToUtf16(candidate);
    // Converting back must give the same bytes, which rules out names the conversion had to alter.
    if (EqualsNoCase(units, wanted) && Utf16ToUtf8(units) == candidate) found = candidate;
  }
  return found;
}

std::string ExecutableFile() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a result that fills the buffer counts as a
  // failure.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::string ModuleFile(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) return {};
  // The running program's own entry has no name.
  if (!map->l_name || !*map->l_name) return ExecutableFile();
  return map->l_name;
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  // With a trailing separator the name is empty: "a/b/" splits into "a/b" and "".
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // Without this the subtraction below would wrap around. An empty suffix matches any text.
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  // The casts matter because tolower is undefined for negative values other than EOF, which a
  // plain char can hold.
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

}  // namespace platform::host
