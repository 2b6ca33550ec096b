// PathHelpers.h - splitting, resolving and combining the system's UTF-16 paths, and making folders.
// Paths are device paths ("\windows\scene.t7", "D:file.txt"); '\' and '/' both separate, except
// where a helper says otherwise.
#pragma once

#include <cstddef>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

// Sizes, in units with the terminator, of the buffers SplitPath fills.
constexpr size_t kSplitDriveUnits = 4;
constexpr size_t kSplitPartUnits = 256;

// Puts the folder of the running program (its trailing '\' included) in front of `path`; false,
// leaving it unchanged, when the program's path can't be read or has no '\' after its first unit.
TESSEL7_API bool ResolveFilePath(Bstrlib::BString& path);

// Splits a path into drive ("D:"), directory (with its trailing separator), name and extension
// (without its dot); any buffer may be null. The drive buffer holds kSplitDriveUnits units, the
// others kSplitPartUnits. A part too long for its buffer fails the split: false, and every given
// buffer is emptied.
TESSEL7_API bool SplitPath(const char16_t* path, char16_t* drive, char16_t* directory, char16_t* name,
                           char16_t* extension);

// Drive and directory of a path into `result`; false for a null path or one that can't be split.
TESSEL7_API bool RemoveFileSpec(const char16_t* path, Bstrlib::BString& result);
// The same folder as a new string; empty for a null path.
TESSEL7_API Bstrlib::BString GetPathFolder(const char16_t* path);

// Resolves `path` against the folder of the file `basePath`: an absolute path (first unit '\' or
// '/', or ':' second) is the result as it is; otherwise the base is cut after its last '\', one
// leading ".\" and then every leading '/' of the path are dropped, and the two are joined.
TESSEL7_API void CombinePath(const char16_t* basePath, const char16_t* path, Bstrlib::BString& result);

// Creates the folders of a file path; true when its folder exists afterwards, false for a null
// path or when it could not be made.
TESSEL7_API bool CreateDirectoryRecursive(const char16_t* filePath);
// Creates the folders of a file path below an existing root folder (a caseless prefix of the
// file's folder); false when the folder is empty, the root is not an existing folder or not a
// prefix, or a level can't be made.
TESSEL7_API bool CreateDirectoryRecursive(const Bstrlib::BString& filePath, const Bstrlib::BString& root);
