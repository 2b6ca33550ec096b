// HashPaths.h - flat, hashed names for the files under "\windows\".
// Once a host switches the feature on, every open that reads an existing file under "\windows\"
// (the engine's own, and the script runtime's loadfile, dofile and require, which open through the
// platform file layer too) first tries the flat name "\windows\%08x_%s": the name hash of the
// lower-cased canonical path in eight lower-case hex digits, an underscore, and the suffix. When
// no such file exists the path itself is opened. Opens that create or write always go to the path
// itself. The platform file layer's read-open redirect is where this plugs in; switching on is
// one-way for the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "tessel7/foundation/Export.h"

// Result codes of MakeHashedPath (HRESULT numbering).
constexpr int32_t kHashPathOk = 0;
constexpr int32_t kHashPathNotUnderWindows = static_cast<int32_t>(0x8000FFFF);  // E_UNEXPECTED
constexpr int32_t kHashPathInvalidArgument = static_cast<int32_t>(0x80070057);
constexpr int32_t kHashPathTooLong = static_cast<int32_t>(0x8007007A);

// The longest suffix accepted, in UTF-16 units.
constexpr size_t kHashPathMaxSuffix = 250;

// The flat name of a path under "\windows\" into `flatName`; a negative result (and `flatName`
// untouched) for a null path, a canonical path of 260 units or more, or a path outside "\windows\".
TESSEL7_API int32_t MakeHashedPath(std::u16string& flatName, const char16_t* path);

// Stores the suffix (at most 250 units) and switches the redirect on; 0 for a null or longer
// suffix, which changes nothing.
TESSEL7_API int tessel7InitializeHashPaths(const char16_t* suffix);
// Switches the redirect on for a module, keeping the suffix already set (empty when none was);
// 0 for a null name. On this platform the redirect covers the whole process.
TESSEL7_API int tessel7InitializeHashPathsForDLL(const char16_t* moduleName);

// Opens a file under its own path, never under its flat name.
TESSEL7_API std::unique_ptr<platform::files::File> CreateFileNoHash(const char16_t* path, uint32_t access,
                                                                    platform::files::Disposition disposition);
