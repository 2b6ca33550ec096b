// RootWalk.cpp - walking a device path inside the device root, one folder descriptor at a time.
#include "RootWalk.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "host_files.h"
#include "platform/text.h"

namespace platform::files::detail {
namespace {

constexpr int kMaxLinks = 40;         // as many as the system follows in one path
constexpr size_t kMaxDepth = 256;     // folders below the root
constexpr size_t kMaxComponents = 4096;  // components walked in all, links' included

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The components of a host path text (a link's target), in order.
std::vector<std::string> HostParts(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    const size_t end = std::min(path.find('/', i), path.size());
    if (end > i) parts.emplace_back(path.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

// The parts of `absolute` below `base` (both lexically normal), or nothing when it is not under it.
std::optional<std::vector<std::string>> PartsBelow(const std::filesystem::path& absolute,
                                                   const std::filesystem::path& base) {
  if (base.empty()) return std::nullopt;
  const std::filesystem::path relative = absolute.lexically_relative(base);
  if (relative.empty()) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
    if (part != "." && !part.empty()) parts.push_back(part.string());
  }
  return parts;
}

// What a link names; empty (with errno set) when it can't be read or is longer than a path may be.
std::string ReadLink(int folder, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (n < 0) return {};
  if (n == 0 || static_cast<size_t>(n) >= target.size()) {
    errno = ENAMETOOLONG;
    return {};
  }
  target.resize(static_cast<size_t>(n));
  return target;
}

// The real folder of the root, links resolved; empty when it can't be had.
std::filesystem::path RealFolder(const std::string& folder) {
  char real[PATH_MAX];
  return ::realpath(folder.c_str(), real) ? std::filesystem::path(real) : std::filesystem::path();
}

}  // namespace

std::vector<std::u16string_view> Components(std::u16string_view devicePath) {
  std::vector<std::u16string_view> parts;
  size_t i = 0;
  while (i < devicePath.size()) {
    if (IsSeparator(devicePath[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < devicePath.size() && !IsSeparator(devicePath[end])) ++end;
    parts.push_back(devicePath.substr(i, end - i));
    i = end;
  }
  return parts;
}

RootWalk::RootWalk(const std::string& rootFolder, std::u16string_view canonicalPath, bool followLast)
    : m_rootFolder(rootFolder) {
  Run(canonicalPath, followLast);
}

void RootWalk::Run(std::u16string_view canonicalPath, bool followLast) {
  host::UniqueFd root(::open(m_rootFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) return Stop(errno == ENOENT || errno == ENOTDIR ? Outcome::kMissingFolder : Outcome::kFailed, errno);
  m_folders.push_back(std::move(root));

  const bool mustBeFolder = canonicalPath.size() > 1 && IsSeparator(canonicalPath.back());
  followLast = followLast || mustBeFolder;
  std::vector<std::string> parts;
  for (const std::u16string_view part : Components(canonicalPath)) parts.push_back(Utf16ToUtf8(part));
  m_pending.assign(parts.rbegin(), parts.rend());

  int links = 0;
  size_t walked = 0;
  while (!m_pending.empty()) {
    if (++walked > kMaxComponents) return Stop(Outcome::kFailed, ENAMETOOLONG);
    const std::string part = std::move(m_pending.back());
    m_pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (m_folders.size() > 1) {
        m_folders.pop_back();
        m_names.pop_back();
        continue;
      }
      // Above the root: the rest of the path may come back into it ("../root/x").
      const std::filesystem::path real = RealFolder(m_rootFolder);
      std::filesystem::path rest = real.parent_path();
      for (auto next = m_pending.rbegin(); next != m_pending.rend(); ++next) rest /= *next;
      const auto inside = PartsBelow(rest.lexically_normal(), real);
      if (!inside) return Stop(Outcome::kOutOfRoot);
      m_pending.clear();
      Enter(*inside);
      continue;
    }

    const bool last = m_pending.empty();
    const int folder = Folder();
    const std::optional<std::string> found = host::FindEntryNoCase(folder, part);
    struct stat st;
    if (!found || ::fstatat(folder, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (found && errno != ENOENT) return Stop(Outcome::kFailed, errno);
      if (!last) return Stop(Outcome::kMissingFolder, ENOENT);
      m_name = part;
      return Stop(Outcome::kMissing);
    }

    if (S_ISLNK(st.st_mode) && (!last || followLast)) {
      if (++links > kMaxLinks) return Stop(Outcome::kFailed, ELOOP);
      m_link.clear();
      for (const std::string& name : m_names) m_link += u"\\" + Utf8ToUtf16(name);
      m_link += u"\\" + Utf8ToUtf16(*found);
      m_target = ReadLink(folder, *found);
      if (m_target.empty()) return Stop(Outcome::kFailed, errno);
      const std::vector<std::string> target = HostParts(m_target);
      if (m_target.front() == '/') {
        // An absolute link stays inside when it names a place under the root, really or as given.
        const std::filesystem::path absolute = std::filesystem::path(m_target).lexically_normal();
        std::error_code error;
        auto inside = PartsBelow(absolute, RealFolder(m_rootFolder));
        if (!inside) inside = PartsBelow(absolute, std::filesystem::absolute(m_rootFolder, error).lexically_normal());
        if (!inside) return Stop(Outcome::kOutOfRoot);
        Enter(*inside);
      } else {
        m_pending.insert(m_pending.end(), target.rbegin(), target.rend());
      }
      continue;
    }

    if (last) {
      m_name = *found;
      m_entry = st;
      if (mustBeFolder && !S_ISDIR(st.st_mode)) return Stop(Outcome::kMissingFolder, ENOTDIR);
      return Stop(Outcome::kFound);
    }
    if (!S_ISDIR(st.st_mode)) return Stop(Outcome::kMissingFolder, ENOTDIR);
    if (m_folders.size() > kMaxDepth) return Stop(Outcome::kFailed, ENAMETOOLONG);
    host::UniqueFd next(::openat(folder, found->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return Stop(errno == ENOENT ? Outcome::kMissingFolder : Outcome::kFailed, errno);
    m_folders.push_back(std::move(next));
    m_names.push_back(*found);
  }

  // The path ends in a folder reached by "." or "..", or is the root itself.
  m_name = ".";
  if (::fstat(Folder(), &m_entry) != 0) return Stop(Outcome::kFailed, errno);
  Stop(Outcome::kFound);
}

void RootWalk::Enter(const std::vector<std::string>& parts) {
  m_folders.resize(1);
  m_names.clear();
  m_pending.insert(m_pending.end(), parts.rbegin(), parts.rend());
}

void RootWalk::Stop(Outcome outcome, int error) {
  m_outcome = outcome;
  m_error = error;
}

std::string RootWalk::HostPath() const {
  std::string path = m_rootFolder;
  for (const std::string& name : m_names) path += "/" + name;
  if (m_name != "." && !m_name.empty()) path += "/" + m_name;
  return path;
}

}  // namespace platform::files::detail
