// SceneFile.cpp - reading a whole scene file, with a trace of why it could not be read.
#include "SceneFile.h"

#include "platform/files.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/FileStream.h"

namespace scene_file {

// Loads a scene file into one block in steps that each trace their own failure and return false:
// open, measure, allocate, read. Read relies on Open for a length above 0. The reason for a failed
// open comes from the platform's last error, so it has to be asked for before another file call
// can replace that error.
std::u16string OpenFailureReason(const char16_t* path) {
  namespace files = platform::files;
  // Saved first, because the attribute query below may set an error of its own.
  const long error = files::LastError();
  const uint32_t attributes = files::GetAttributes(path);
  // A folder is named as such whatever error the open gave. The invalid marker is ruled out first,
  // since its bits are not flags.
  if (attributes != files::kInvalidAttributes && (attributes & files::kAttributeDirectory) != 0)
    return u"it is a folder, not a file";
  switch (error) {
    case files::kFileNotFound:
      return u"no such file";
    case files::kPathNotFound:
      return u"a folder on its path does not exist";
    case files::kAccessDenied:
      return u"access is denied";
    case files::kTooManyOpenFiles:
      return u"too many files are open";
    case files::kSharingViolation:
      return u"another process holds it";
    case files::kInvalidParameter:
      return u"the path is not valid";
    case files::kBadFileType:
      return u"it is not a regular file";
    case files::kFileTooLarge:
      return u"it is larger than a scene file may be";
    default:
      return platform::FormatString(u"system error %ld", error);
  }
}

bool Open(const char16_t* path, const char16_t* reader, FileStream& file, int& length) {
  if (!file.Initialize(path)) {
    // Worked out before tracing, which could itself disturb the last error.
    const std::u16string reason = OpenFailureReason(path);
    Debug::Trace(u"%s::Load - %s could not be opened: %s \n", reader, path, reason.c_str());
    return false;
  }
  length = file.GetLength();
  // Negative lengths stop here too; in Read, -1 cast to size_t would ask for an enormous block.
  if (length <= 0) {
    Debug::Trace(u"%s::Load - %s is empty \n", reader, path);
    return false;
  }
  return true;
}

// Use the block only when this returns true: after a short read, `bytes` still owns a partly
// filled block and `length` is already set.
bool Read(const char16_t* path, const char16_t* reader, Bytes& bytes, int& length) {
  FileStream file;
  if (!Open(path, reader, file, length)) return false;
  // Must come from fast_malloc, because FreeBlock releases it with fast_free. The block has no
  // extra byte for a terminator.
  bytes.reset(static_cast<uint8_t*>(fast_malloc(static_cast<size_t>(length))));
  if (!bytes) {
    Debug::Trace(u"%s::Load - no memory for the %d bytes of %s \n", reader, length, path);
    return false;
  }
  // A short count is a failure: 600 bytes of a 1000-byte file are refused, not passed on.
  if (file.Read(bytes.get(), length) != length) {
    Debug::Trace(u"%s::Load - %s could not be read whole \n", reader, path);
    return false;
  }
  return true;
}

}  // namespace scene_file
