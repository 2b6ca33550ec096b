// registry.h - the registry and its change notifications.
// Stands in for the phone's registry: the HKLM, HKCU, HKCR and HKU roots, keys and value names
// matched without regard to case (a leading backslash is ignored), typed values, and the Win32
// result codes. The tree lives in the process and is kept in "<device root>/registry.reg" (the
// REGEDIT4 text format): a change is written back at once, atomically and under a file lock, and a
// change written by another process is read in before the next access. Watches fire in-process at
// once (on the changing thread) and across processes through a watch on the file (on a watcher
// thread). A change whose file cannot be written (the device root folder is missing or read-only,
// the disk is full, another writer holds the file's lock too long) answers kRegistryIoFailed; the
// change stays in this process, and the next write that succeeds takes it to the file. The failure
// is reported to the debug output once, until a write succeeds or the reason changes. Lines of the
// file that cannot be read are skipped and reported once. A file that is there but could not be read
// at all (no permission, larger than the registry reads, UTF-16 text rather than REGEDIT4's UTF-8)
// is never written over: until it can be read, every change answers kRegistryIoFailed and is not
// made, and the file stays as it is.
// The registry is bounded as the phone's is: a key's name has at most kMaxKeyName units, a key lies
// at most kMaxDepth levels below its root, a value's name has at most kMaxValueName units and its
// data at most kMaxValueData bytes; what goes past them is refused (kInvalidParameter), and a file
// that holds such things loads without them, each reported. The whole registry is bounded too: it
// grows by changes to some 16 MB in memory and a file the registry reads whole, and a change past
// that is refused with kNotEnoughMemory (deleting makes room again); a file is read with memory in
// proportion to its size, and one whose keys and values would take more is read only so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::registry {

// Opaque key handle. The four roots are fixed values; opened keys are released with CloseKey. A
// handle that is not open (closed, never returned, null) gives kInvalidHandle, never a crash.
using Key = struct KeyRecord*;
PLATFORM_API extern const Key kClassesRoot;
PLATFORM_API extern const Key kCurrentUser;
PLATFORM_API extern const Key kLocalMachine;
PLATFORM_API extern const Key kUsers;

// Value types, numbered as the phone numbers them.
enum ValueType : uint32_t {
  kNone = 0,
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
  kMultiString = 7,
};

// Result codes (Win32 numbers).
enum Result : long {
  kSuccess = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,  // the registry is full
  kInvalidParameter = 87,
  kMoreData = 234,
  kNoMoreItems = 259,
  kRegistryIoFailed = 1016,  // the change could not be written to the registry's file
  kKeyDeleted = 1018,        // the key of an open handle was deleted
};

constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxValueData = 1 << 20;

// Sub-key paths are names separated by backslashes; a leading backslash is ignored, and an empty
// path names `parent` itself. Names with a NUL, CR or LF cannot be created (kInvalidParameter).
PLATFORM_API long OpenKey(Key parent, std::u16string_view subKey, Key* result);
// Opens or creates, with every missing level; *created (when given) tells whether the key is new.
PLATFORM_API long CreateKey(Key parent, std::u16string_view subKey, Key* result, bool* created = nullptr);
PLATFORM_API long CloseKey(Key key);
PLATFORM_API long DeleteKey(Key parent, std::u16string_view subKey);  // with its subtree; not a root

// Reads a value in the phone's form: string data are UTF-16 with their terminating null(s), and
// `*size` is in bytes. With data null, only type and size are returned. When data is too small,
// `*size` gets the size needed and the result is kMoreData. An empty name is the default value.
// Data are kept as given: a string set without its terminator is returned without one.
PLATFORM_API long QueryValue(Key key, std::u16string_view name, uint32_t* type, void* data, uint32_t* size);
PLATFORM_API long SetValue(Key key, std::u16string_view name, uint32_t type, const void* data, uint32_t size);
PLATFORM_API long DeleteValue(Key key, std::u16string_view name);
PLATFORM_API long EnumKey(Key key, uint32_t index, std::u16string* name);
PLATFORM_API long EnumValue(Key key, uint32_t index, std::u16string* name, uint32_t* type = nullptr);

// Subkeys are enumerated in the order of their lower-cased names, values likewise (the default
// value, named "", first).

// Convenience over the above, by root (or any open key) and path. ReadDword takes a kDword of 4
// bytes only; ReadString a kString, up to its first null. The writers create the key as needed.
PLATFORM_API std::optional<uint32_t> ReadDword(Key root, std::u16string_view path, std::u16string_view name);
PLATFORM_API std::optional<std::u16string> ReadString(Key root, std::u16string_view path, std::u16string_view name);
PLATFORM_API long WriteDword(Key root, std::u16string_view path, std::u16string_view name, uint32_t value);
PLATFORM_API long WriteString(Key root, std::u16string_view path, std::u16string_view name, std::u16string_view value);

// Change notification for one key (and, when `valueName` is given, one value of it; "" is the
// default value). The callback runs after a change of the key's values by this process (on the
// changing thread, once the change is made) or by another process (on the registry's watcher
// thread). A value set to what it already holds is no change. The key need not exist yet. Returns
// an id for Unwatch, never 0; 0 means refused (a handle that is not open, an empty callback).
// Unwatch returns once no callback of the watch runs on another thread; none starts afterwards.
using WatchCallback = std::function<void()>;
PLATFORM_API uint32_t Watch(Key root, std::u16string_view path, std::optional<std::u16string> valueName,
                            WatchCallback callback);
PLATFORM_API void Unwatch(uint32_t id);

// A number that changes whenever the registry's content may have changed since it was last asked
// (a change of this process, another process's read in, a reload): what is worked out from the
// registry can be kept until it changes. It reads the file in first when it changed, as every call.
PLATFORM_API uint64_t Generation();

// Drops the in-memory tree and reads it again from the device root's file (after the device root
// changed, say). Tests use it with a fresh device root for a clean registry.
PLATFORM_API void Reload();

// Told, on the changing thread after the registry's lock is released, of each change that its file
// did not take: the file could not be read (it is left as it is), could not be written, or the
// registry is full. `what` names the file and why, the same text for the same reason. One hook per
// process (the engine's run summary); null removes it. Returns the hook it replaced.
using UnwrittenReport = void (*)(std::u16string_view what);
PLATFORM_API UnwrittenReport SetUnwrittenReport(UnwrittenReport report);

}  // namespace platform::registry
