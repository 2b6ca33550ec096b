// HashPaths.cpp - the flat names of hashed paths and the read-open redirect that tries them first.
#include "tessel7/foundation/HashPaths.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "platform/text.h"
#include "tessel7/foundation/NameHash.h"

namespace {

// Maps a path under the windows folder to a single flat file name built from a hash of the path
// and a shared suffix. The initialize calls install a redirect that computes this name for the
// platform's read opens, while MakeHashedPath gives it to callers directly. CreateFileNoHash opens
// a path without the redirect.
constexpr size_t kMaxCanonical = 260;  // units, terminator included
constexpr std::u16string_view kWindowsFolder = u"\\windows\\";

std::mutex& SuffixLock() {
  static std::mutex lock;
  return lock;
}

std::u16string& Suffix() {
  static std::u16string suffix;
  return suffix;
}

int32_t HashedPath(std::u16string& flatName, std::u16string_view path) {
  const std::u16string canonical = platform::files::CanonicalPath(path);
  // The terminator takes one unit, so 259 is the longest path accepted.
  if (canonical.size() >= kMaxCanonical) return kHashPathTooLong;
  if (canonical.size() < kWindowsFolder.size() ||
      !platform::EqualsNoCase(std::u16string_view(canonical).substr(0, kWindowsFolder.size()), kWindowsFolder))
    return kHashPathNotUnderWindows;
  // Lowercasing first gives paths that differ only in case the same hash.
  const uint32_t hash = NameHash(std::u16string_view(platform::ToLower(canonical)));
  std::u16string suffix;
  {
    // The suffix is copied under the lock, so a concurrent change cannot disturb the formatting
    // below. With hash 0x1a2b and suffix "abc" the name becomes \windows\00001a2b_abc.
    std::lock_guard<std::mutex> guard(SuffixLock());
    suffix = Suffix();
  }
  // The name grows with the suffix: 9 + 8 + 1 + up to 250 units.
  flatName = platform::FormatString(u"\\windows\\%08x_%s", hash, suffix.c_str());
  return kHashPathOk;
}

void InstallRedirect() {
  platform::files::SetReadRedirect([](std::u16string_view canonicalPath) -> std::optional<std::u16string> {
    std::u16string flatName;
    // A path that is too long or outside the windows folder gets no flat name.
    if (HashedPath(flatName, canonicalPath) < 0) return std::nullopt;
    return flatName;
  });
}

}  // namespace

int32_t MakeHashedPath(std::u16string& flatName, const char16_t* path) {
  if (path == nullptr) return kHashPathInvalidArgument;
  return HashedPath(flatName, path);
}

int tessel7InitializeHashPaths(const char16_t* suffix) {
  if (suffix == nullptr || platform::Length(suffix) > kHashPathMaxSuffix) return 0;
  {
    // The suffix is set before the redirect goes in, so the first redirected open already uses it.
    std::lock_guard<std::mutex> guard(SuffixLock());
    Suffix() = suffix;
  }
  InstallRedirect();
  return 1;
}

// Installs the same redirect but leaves the suffix as it is, empty if none was set.
int tessel7InitializeHashPathsForDLL(const char16_t* moduleName) {
  if (moduleName == nullptr) return 0;
  InstallRedirect();
  return 1;
}

std::unique_ptr<platform::files::File> CreateFileNoHash(const char16_t* path, uint32_t access,
                                                        platform::files::Disposition disposition) {
  if (path == nullptr) return nullptr;
  return platform::files::File::OpenNoRedirect(path, access, disposition);
}
