// host_files.h - small helpers over the host's file system shared by the platform's file, library
// and process services: finding a folder entry without regard to case, and where the running
// program and a loaded module lie.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::host {

// The name of the entry of `folder` that matches `name`: `name` itself when it exists, else the
// entry equal to it without regard to case (the first in byte order when several are), else nothing.
// An entry whose name is not valid UTF-8 matches only itself: no UTF-16 name can stand for it.
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name);
// The same in a folder open as `folderFd` (any descriptor of it, O_PATH too).
std::optional<std::string> FindEntryNoCase(int folderFd, std::string_view name);

// The running program's file; empty when it can't be read.
std::string ExecutableFile();
// The file of the loaded module that holds `address`; empty when no module does.
std::string ModuleFile(const void* address);

// The parts of a path before and after its last separator ('/' or '\').
std::string FolderOf(std::string_view path);
std::string FileNameOf(std::string_view path);

// Whether `text` ends with the ASCII `suffix`, without regard to case.
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

}  // namespace platform::host
