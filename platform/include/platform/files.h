// files.h - device paths, files, file mappings, the read-open redirect and module paths.
// Stands in for the phone's file system. Device paths ("\windows\tahoma.ttf",
// "\Application Data\...") live under a device root on the host, which a program chooses and puts
// in use through deviceroot.h: its --root, else $TESSEL7_ROOT, else "./device". Both separators are
// accepted, "." and ".." are resolved, and each component is matched without regard to case. Every
// file open of the engine, the script runtime and the album service goes through File::Open; opens
// that read an existing file pass through one redirect hook first (the engine's hashed flat names
// plug in there).
//
// The root confines every device path: links inside it are followed while they stay inside the
// root's real folder, and a path that a link leads out of it names no file (kFileNotFound, with a
// line on the debug output naming the link). Only regular files are opened: a FIFO, a device or a
// socket is refused before anything waits on it (kBadFileType). What is read whole into memory is
// read under a cap suited to its kind (kFileTooLarge past it). Refusals are also reported to one
// hook, for a run's summary.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform {
class MappingFence;
}

namespace platform::files {

// Error codes (Win32 numbers), from LastError() after a failed call on this thread. A successful open
// with kCreateAlways or kOpenAlways leaves kAlreadyExists there when the file was already there.
enum Error : long {
  kSuccess = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kSharingViolation = 32,
  kLockViolation = 33,
  kFileExists = 80,
  kInvalidParameter = 87,
  kDiskFull = 112,
  kDirNotEmpty = 145,
  kAlreadyExists = 183,
  kBadFileType = 222,   // not a regular file
  kFileTooLarge = 223,  // larger than the cap of what it is read as
  kFileInvalid = 1006,  // another process cut the file short under a mapping of it
  kNotEnoughQuota = 1816,  // a bound of the process is reached (the programs it may have running)
};
PLATFORM_API long LastError();
// The system's text for an error code. Every service here reports the same Win32 numbers (files,
// registry, drawing), so one table serves them all; empty for a code without a text.
PLATFORM_API std::u16string ErrorText(long code);

// The host folder that "\" maps to. A program sets it through deviceroot::Use; tests point it at a
// temporary folder.
PLATFORM_API void SetDeviceRoot(const std::string& hostFolder);
PLATFORM_API std::string DeviceRoot();

// "a/b\..\c" -> "\a\c": backslashes, one separator between components, "." and ".." resolved (".."
// never climbs above the root), a leading backslash; a trailing separator is kept.
PLATFORM_API std::u16string CanonicalPath(std::u16string_view devicePath);
// The host path of a device path: each existing component matched without regard to case (an exact
// match first, else the first match in byte order), the rest taken as written. Empty for an empty
// path. It names the file to a person (where a file was looked for); it is no name to open: a link
// in it is not checked against the root. A host library that opens files by name takes
// ConfinedHostPath.
PLATFORM_API std::string HostPath(std::u16string_view devicePath);
// The host path of a device path for a host library or program that opens the file by name itself
// (a database, a program to start): matched as HostPath, with every link on the way
// followed inside the root, so the name holds no link of the root; the missing last part as
// written. Nothing when a link leads out of the root, a folder on the way is missing, or the entry
// is neither a regular file nor a folder (LastError() says which). The library opens the name
// later, so only a change made to the root in between could still lead it elsewhere.
PLATFORM_API std::optional<std::string> ConfinedHostPath(std::u16string_view devicePath);
// The device path of a host path under the device root; nothing when it lies outside.
PLATFORM_API std::optional<std::u16string> DevicePath(const std::string& hostPath);

// How to open, numbered as the phone numbers them.
enum Access : uint32_t { kRead = 0x80000000u, kWrite = 0x40000000u };
enum Disposition : uint32_t {
  kCreateNew = 1,         // fails with kFileExists when it exists
  kCreateAlways = 2,      // creates or truncates
  kOpenExisting = 3,      // fails with kFileNotFound when it does not exist
  kOpenAlways = 4,        // opens or creates
  kTruncateExisting = 5,  // fails when it does not exist
};
enum class SeekOrigin { Begin, Current, End };
// Who may read and write a file the platform creates: everyone the umask lets (0666 less the
// umask, as for any new file), or only its owner (0600; the user's private data, such as the
// registry, caches, lists and logs). A private file opened or replaced that others could reach is
// narrowed to 0600 when it is this user's.
enum class Privacy { kShared, kPrivate };

// Caps on the size of what is read as a whole, by kind: far above any real file of the kind, so that
// only a file made to exhaust memory meets one.
constexpr uint64_t kDocumentLimit = uint64_t{64} << 20;  // scenes, scripts, language files, the registry
// A picture at the engine's pixel bound (64 Mi pixels) stored raw at 32 bits, and room for headers.
constexpr uint64_t kPictureLimit = uint64_t{257} << 20;
constexpr uint64_t kFontLimit = uint64_t{256} << 20;  // font files

class PLATFORM_API File {
 public:
  // Opens a file. A read-only open of an existing file (kRead with kOpenExisting) asks the redirect
  // first and opens the path it names when that exists; every other open goes to the path itself.
  // Folders can't be opened (kAccessDenied); kTruncateExisting needs kWrite. `privacy` is the mode
  // of a file the open creates (and, when private, of one it opens for writing). A file opened for
  // writing has one link: one with others (a hard link to it from elsewhere) is refused aloud
  // (kAccessDenied, Refusal::kLinked), except by an open that empties it (kCreateAlways,
  // kTruncateExisting), which gives the name a new file and leaves the other links theirs.
  static std::unique_ptr<File> Open(std::u16string_view devicePath, uint32_t access, Disposition disposition,
                                    Privacy privacy = Privacy::kShared);
  // The same without the redirect.
  static std::unique_ptr<File> OpenNoRedirect(std::u16string_view devicePath, uint32_t access,
                                              Disposition disposition, Privacy privacy = Privacy::kShared);
  // Opens an existing file to read it (as Open with kRead and kOpenExisting), refusing one larger than
  // `limit` bytes (kFileTooLarge).
  static std::unique_ptr<File> OpenToRead(std::u16string_view devicePath, uint64_t limit);
  // The same without the redirect, under the host folder `rootFolder` in the device root's place
  // (for a service that keeps to the root it started with, as the registry does).
  static std::unique_ptr<File> OpenToReadIn(const std::string& rootFolder, std::u16string_view devicePath,
                                            uint64_t limit);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to `size` bytes; `*done` gets what was read (0 at the end). False on an error.
  bool Read(void* buffer, uint32_t size, uint32_t* done);
  // Appends what is left of the file to `bytes`; false (kFileTooLarge) when more than `limit` bytes
  // are left, as when the file grows while it is read.
  bool ReadToEnd(std::vector<uint8_t>& bytes, uint64_t limit);
  bool ReadToEnd(std::string& bytes, uint64_t limit);
  bool Write(const void* buffer, uint32_t size, uint32_t* done);
  // Moves the position; returns the new position or -1.
  int64_t Seek(int64_t offset, SeekOrigin origin);
  int64_t Position();
  uint64_t Size();
  bool SetEndOfFile();  // cuts the file at the position
  bool Flush();
  const std::u16string& Path() const;  // the device path actually opened
  int Descriptor() const;              // for the platform's own use (mappings, locks)

  // An advisory lock on the whole file, shared or exclusive, kept by this open file until Unlock,
  // until it closes, or until its process dies (the system then drops it). A lock already held is
  // changed to the kind asked. Without `wait` a lock another open file holds fails at once with
  // kLockViolation. Opens of the same file in one process conflict as another process's would.
  enum class LockKind { Shared, Exclusive };
  bool Lock(LockKind kind, bool wait);
  bool Unlock();

 private:
  File(int descriptor, std::u16string path);
  static std::unique_ptr<File> OpenIn(const std::string& rootFolder, std::u16string_view devicePath, uint32_t access,
                                      Disposition disposition, Privacy privacy);
  static std::unique_ptr<File> WithinLimit(std::unique_ptr<File> file, uint64_t limit);
  int m_fd;
  std::u16string m_path;
};

// The whole content of a file of at most `limit` bytes, or nothing. Read through File::OpenToRead, so
// the redirect applies.
PLATFORM_API std::optional<std::vector<uint8_t>> ReadWholeFile(std::u16string_view devicePath, uint64_t limit);
// Writes a whole file (creating folders as needed), atomically: a temporary file then a rename. A
// shared file keeps the permissions of the file it replaces (a new one: 0666 less the umask); a
// private one is 0600.
PLATFORM_API bool WriteWholeFile(std::u16string_view devicePath, const void* data, size_t size,
                                 Privacy privacy = Privacy::kShared);

// The redirect asked by read-only opens: given the canonical device path, it names another device
// path to try first, or nothing. One hook per process; an empty function removes it.
using ReadRedirect = std::function<std::optional<std::u16string>(std::u16string_view canonicalPath)>;
PLATFORM_API void SetReadRedirect(ReadRedirect redirect);

// What an open was refused for, beside the path's simply not being there.
enum class Refusal {
  kLinkOutOfRoot,  // `name` is the link's device path
  kNotRegular,     // `name` is the path opened
  kTooLarge,       // `name` is the path opened
  kLinked,         // opened to write in place with other links (a hard link); `name` is the path opened
};
// Told of every refusal, on the thread that was refused, after its line on the debug output. One
// hook per process (the engine's run summary); null removes it. Returns the hook it replaced.
using RefusalReport = void (*)(Refusal refusal, std::u16string_view name);
PLATFORM_API RefusalReport SetRefusalReport(RefusalReport report);

// File attributes, numbered as the phone numbers them.
enum Attribute : uint32_t {
  kAttributeReadOnly = 0x1,
  kAttributeDirectory = 0x10,
  kAttributeNormal = 0x80,
};
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

struct FileInfo {
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;  // 100 ns units since 1601-01-01 UTC
};
PLATFORM_API std::optional<FileInfo> GetFileInfo(std::u16string_view devicePath);
PLATFORM_API uint32_t GetAttributes(std::u16string_view devicePath);  // kInvalidAttributes when missing
PLATFORM_API bool Exists(std::u16string_view devicePath);

PLATFORM_API bool CreateDirectory(std::u16string_view devicePath);  // one level
PLATFORM_API bool CreateDirectories(std::u16string_view devicePath);  // every missing level
PLATFORM_API bool RemoveDirectory(std::u16string_view devicePath);
PLATFORM_API bool DeleteFile(std::u16string_view devicePath);
// Fails with kAlreadyExists when `to` names another existing entry; a change of case alone renames.
PLATFORM_API bool MoveFile(std::u16string_view from, std::u16string_view to);
// Copies content, permissions and last write time (never redirected). A copy onto the source itself
// fails with kSharingViolation; a copy that fails part way leaves no destination behind.
PLATFORM_API bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists);
// Names (not paths) of a folder's entries that match a pattern with '*' and '?' (without regard to
// case; "*.*" matches every name, with or without a dot), without "." and "..", ordered without
// regard to case. LastError() tells a missing folder (kPathNotFound) from no match (kFileNotFound).
PLATFORM_API std::vector<std::u16string> ListDirectory(std::u16string_view devicePath,
                                                       std::u16string_view pattern = u"*");

// A file mapped into memory, shared with every process that maps the same file. A writable mapping
// makes the file and grows it to `size` when needed, with the room of the whole mapping reserved on
// disk (kDiskFull when the disk can't hold it: a page without room would fault when touched); 0 maps
// the file as it is. A read-only mapping opens as a read of an existing file (the redirect applies)
// and fails with kAccessDenied when `size` passes the end of the file. Nothing to map:
// kInvalidParameter; more than `limit` bytes: kFileTooLarge.
// Another process may cut the file short while it is mapped: the first touch of a page past its new
// end then detaches the whole mapping from the file (it reads as zeros from then on, and writes to it
// go nowhere) instead of raising a signal, and Damaged() turns true. A user checks it after reading
// and treats a damaged mapping as a damaged file.
class PLATFORM_API FileMapping {
 public:
  static std::unique_ptr<FileMapping> Map(std::u16string_view devicePath, uint64_t size, bool writable,
                                          uint64_t limit);
  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  void* Data() const { return m_data; }
  uint64_t Size() const { return m_size; }
  bool Flush();
  bool Damaged() const;

 private:
  FileMapping(void* data, uint64_t size, std::unique_ptr<MappingFence> fence);
  void* m_data;
  uint64_t m_size;
  std::unique_ptr<MappingFence> m_fence;
};

// Module paths. The running program and the project's libraries are reported as installed in the
// device's "\windows\" folder under their own file names ("\windows\libtessel7.so").
PLATFORM_API std::u16string ExecutablePath();
// The module that holds `address` (a function or object of it); empty when none does.
PLATFORM_API std::u16string ModulePath(const void* address);

}  // namespace platform::files
