// library.h - loading libraries at run time.
// Stands in for the phone's run-time library loading. A device name "x.dll" (with or without a
// folder) is looked for as the project's "libx.so" beside the platform library, then as the host's
// shared library of that name; a host file path is loaded as it stands. Symbols are found by name;
// ordinals go through the table a library exports under kOrdinalTableSymbol.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::library {

using Handle = struct LibraryRecord*;

// A library that wants its exports found by ordinal exports, under this name, an array of
// OrdinalEntry ended by an entry with ordinal 0.
struct OrdinalEntry {
  uint32_t ordinal;
  const char* symbol;
};
constexpr const char* kOrdinalTableSymbol = "platform_ordinal_table";

// Null when the library can't be found or loaded (the reason goes to the debug output).
PLATFORM_API Handle Load(std::u16string_view name);
// The host file that a device name "x.dll" stands for among the project's own libraries: "libx.so"
// beside the platform library (the entry matched without regard to case when there is one), whether
// or not it exists; empty for any other name.
PLATFORM_API std::string ProjectFile(std::u16string_view name);
PLATFORM_API void* Symbol(Handle library, const char* name);
// A function of the library by its name, as the pointer type the caller declares for it (such as
// decltype(&the_function) from the library's header); null when it is not there.
template <class Function>
Function SymbolAs(Handle library, const char* name) {
  return reinterpret_cast<Function>(Symbol(library, name));
}
PLATFORM_API void* SymbolByOrdinal(Handle library, uint32_t ordinal);
PLATFORM_API bool Free(Handle library);
// Keeps the loaded library that holds `address` for the life of the process: Free no longer unloads
// it. For a library whose records other libraries come to point into. False when no library holds
// the address.
PLATFORM_API bool KeepLoaded(const void* address);

}  // namespace platform::library
