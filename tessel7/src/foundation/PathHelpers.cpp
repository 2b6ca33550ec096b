// PathHelpers.cpp - splitting, resolving and combining device paths, and making their folders.
#include "tessel7/foundation/PathHelpers.h"

#include <boost/container/small_vector.hpp>

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace files = platform::files;

namespace {

// Splits device paths into parts, and uses that split to find a path's folder and to create
// missing folders; it also joins relative paths to a base. RemoveFileSpec keeps the drive and
// directory that SplitPath finds, GetPathFolder wraps it, and both CreateDirectoryRecursive
// overloads start from the folder it yields. SplitPath takes both slashes as separators, while the
// walks that create folders cut at '\' alone.
constexpr size_t kMaxProgramPath = 260;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Doesn't check for room: SplitPath compares the lengths with the part sizes first. A null buffer
// means the caller doesn't want that part.
void Put(char16_t* buffer, std::u16string_view text) {
  if (buffer == nullptr) return;
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
}

bool IsFolder(std::u16string_view path) {
  const uint32_t attributes = files::GetAttributes(path);
  return attributes != files::kInvalidAttributes && (attributes & files::kAttributeDirectory) != 0;
}

// Creates one folder; true when it was made or already exists.
bool MakeFolder(std::u16string_view path) {
  return files::CreateDirectory(path) || files::LastError() == files::kAlreadyExists;
}

}  // namespace

// Puts the program's folder, with its closing '\', before the path as given: for a program
// \App\run.exe, "a.txt" becomes "\App\a.txt". The path is left as it was when the answer is false.
bool ResolveFilePath(Bstrlib::BString& path) {
  const std::u16string program = files::ExecutablePath();
  if (program.empty() || program.size() > kMaxProgramPath) return false;
  const size_t slash = program.rfind(u'\\');
  if (slash == std::u16string::npos || slash == 0) return false;
  const std::u16string folder = program.substr(0, slash + 1);
  path.insert(0, Bstrlib::BString(folder.c_str()));
  return true;
}

// Cuts from the back: extension first, then name, and what is left is the directory.
// "C:\dir\file.txt" gives "C:", "\dir\", "file" and "txt"; the directory keeps its closing
// separator and the extension loses its dot.
bool SplitPath(const char16_t* path, char16_t* drive, char16_t* directory, char16_t* name, char16_t* extension) {
  const std::u16string_view whole = path != nullptr ? std::u16string_view(path) : std::u16string_view();
  size_t restStart = 0;
  std::u16string_view driveText;
  if (whole.size() >= 2 && whole[1] == u':' && drive != nullptr) {
    driveText = whole.substr(0, 2);
    restStart = 2;
  }
  // A further ':' ends the stretch searched for a name: "abc:def" has no dot before it, so the
  // name is "abc" and the extension "def".
  size_t end = whole.find(u':', restStart);
  if (end == std::u16string_view::npos) end = whole.size();

  // The extension's dot: the first '.' met scanning back from the end, before any separator.
  size_t dot = std::u16string_view::npos;
  for (size_t i = end; i > restStart; --i) {
    if (whole[i - 1] == u'.') {
      dot = i - 1;
      break;
    }
    if (IsSeparator(whole[i - 1])) break;
  }
  const bool hasDot = dot != std::u16string_view::npos;
  const std::u16string_view extensionText =
      hasDot ? whole.substr(dot + 1) : (end < whole.size() ? whole.substr(end + 1) : std::u16string_view());
  const size_t stop = hasDot ? dot : end;
  size_t nameStart = restStart;
  for (size_t i = stop; i > restStart; --i) {
    if (IsSeparator(whole[i - 1])) {
      nameStart = i;
      break;
    }
  }
  const std::u16string_view nameText = whole.substr(nameStart, stop - nameStart);
  const std::u16string_view directoryText = whole.substr(restStart, nameStart - restStart);

  // Reaching the limit already fails, because the terminator needs a unit too. Every wanted part
  // is measured before one is written, so a failure leaves all the buffers empty rather than some
  // filled.
  if ((drive != nullptr && driveText.size() >= kSplitDriveUnits) ||
      (directory != nullptr && directoryText.size() >= kSplitPartUnits) ||
      (name != nullptr && nameText.size() >= kSplitPartUnits) ||
      (extension != nullptr && extensionText.size() >= kSplitPartUnits)) {
    for (char16_t* buffer : {drive, directory, name, extension}) Put(buffer, u"");
    return false;
  }
  Put(drive, driveText);
  Put(directory, directoryText);
  Put(name, nameText);
  Put(extension, extensionText);
  return true;
}

bool RemoveFileSpec(const char16_t* path, Bstrlib::BString& result) {
  if (path == nullptr) return false;
  char16_t drive[kSplitDriveUnits];
  char16_t directory[kSplitPartUnits];
  if (!SplitPath(path, drive, directory, nullptr, nullptr)) return false;
  result = (std::u16string(drive) + directory).c_str();
  return true;
}

// A failed split and a path without a folder both answer an empty string.
Bstrlib::BString GetPathFolder(const char16_t* path) {
  Bstrlib::BString folder;
  RemoveFileSpec(path, folder);
  return folder;
}

void CombinePath(const char16_t* basePath, const char16_t* path, Bstrlib::BString& result) {
  std::u16string_view relative = path != nullptr ? std::u16string_view(path) : std::u16string_view();
  if ((!relative.empty() && IsSeparator(relative[0])) || (relative.size() >= 2 && relative[1] == u':')) {
    result = path;
    return;
  }
  const std::u16string_view base = basePath != nullptr ? std::u16string_view(basePath) : std::u16string_view();
  const size_t slash = base.rfind(u'\\');
  const std::u16string_view folder = slash == std::u16string_view::npos ? std::u16string_view() : base.substr(0, slash + 1);
  if (relative.substr(0, 2) == u".\\") relative.remove_prefix(2);
  while (!relative.empty() && relative[0] == u'/') relative.remove_prefix(1);
  // Joined in a buffer of its own, so here the views may point into the text of result, which is
  // replaced only afterwards.
  boost::container::small_vector<char16_t, 260> combined(folder.begin(), folder.end());
  combined.insert(combined.end(), relative.begin(), relative.end());
  result = Bstrlib::BString(combined.data(), static_cast<int>(combined.size()));
}

bool CreateDirectoryRecursive(const char16_t* filePath) {
  Bstrlib::BString folder;
  if (!RemoveFileSpec(filePath, folder)) return false;
  // A bare file name needs no folder and succeeds here, while the overload with a root refuses it.
  if (folder.length() == 0) return true;
  if (MakeFolder(folder.View())) return true;
  // Every prefix of the path that ends with '\', shortest first.
  const std::u16string_view path(filePath);
  // For "\a\b\f.txt" this tries "\", "\a\" and "\a\b\". Single failures are ignored, since a
  // prefix may already exist; the check after the loop decides.
  for (size_t i = path.find(u'\\'); i != std::u16string_view::npos; i = path.find(u'\\', i + 1))
    files::CreateDirectory(path.substr(0, i + 1));
  return IsFolder(folder.View());
}

bool CreateDirectoryRecursive(const Bstrlib::BString& filePath, const Bstrlib::BString& root) {
  const Bstrlib::BString folderString = GetPathFolder(filePath.CStr());
  const std::u16string_view folder = folderString.View();
  if (folder.empty()) return false;
  std::u16string current(root.View());
  if (!current.empty()) {
    while (!current.empty() && current.back() == u'\\') current.pop_back();
    // Ending the root in exactly one '\' makes the comparison stop at a folder boundary: "\data"
    // becomes "\data\", which "\database\" does not start with.
    current += u'\\';
    // The root must already exist, and the folder's text must be longer than it: asking for the
    // root itself is refused.
    if (!IsFolder(current) || current.size() >= folder.size() ||
        !platform::EqualsNoCase(folder.substr(0, current.size()), current))
      return false;
  }
  if (MakeFolder(folder)) return true;
  // Each pass extends current through the next '\', from "\a\" to "\a\b\", so the loop must end.
  // Unlike the other overload it stops at the first folder that can't be made.
  while (current.size() < folder.size()) {
    const size_t slash = folder.find(u'\\', current.size());
    current = std::u16string(folder.substr(0, slash == std::u16string_view::npos ? folder.size() : slash + 1));
    if (!MakeFolder(current)) return false;
  }
  return true;
}
