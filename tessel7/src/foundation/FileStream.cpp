// FileStream.cpp - reading one file through the platform file layer.
#include "tessel7/foundation/FileStream.h"

#include <limits>

#include "tessel7/foundation/Debug.h"

namespace files = platform::files;

namespace {

// Reads a file through an owned platform handle, keeping its size and current position as 32-bit
// values. Initialize must succeed before the other calls can do any work; ReadAt is a Seek
// followed by a Read, so it moves the position too. Failed reads, writes and seeks are reported as
// assertions.
void AssertFalse(int line) { Debug::AssertFailure(u"false", u".\\src\\FileStream", line); }

}  // namespace

FileStream::FileStream() = default;

FileStream::~FileStream() { Close(); }

// A null path leaves the current file open, but any other path closes it first, so a failed open
// leaves the stream closed.
bool FileStream::Initialize(const char16_t* path, uint64_t limit) {
  if (path == nullptr) return false;
  Close();
  std::unique_ptr<files::File> file = files::File::OpenToRead(path, limit);
  if (!file) return false;
  const uint64_t length = file->Size();
  // Offsets are ints, so 2147483647 bytes is the largest size accepted.
  if (length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  m_file = std::move(file);
  size = static_cast<int32_t>(length);
  position = 0;
  return true;
}

int FileStream::ReadAt(void* buffer, int offset, int count) {
  if (!m_file || buffer == nullptr || offset < 0 || count < 0) {
    AssertFalse(__LINE__);
    return -1;
  }
  Seek(offset, 0);
  return Read(buffer, count);
}

int FileStream::Read(void* buffer, int count) {
  uint32_t done = 0;
  // The sign check must precede the cast, which would turn -1 into 4294967295.
  if (!m_file || buffer == nullptr || count < 0 || !m_file->Read(buffer, static_cast<uint32_t>(count), &done)) {
    AssertFalse(__LINE__);
    return -1;
  }
  position += static_cast<int32_t>(done);
  return static_cast<int>(done);
}

// Origin 1 is relative to the current position, 2 to the end, and any other value to the start. A
// failure returns 0, the same as a successful seek to the start, and leaves position unchanged.
int FileStream::Seek(int offset, int origin) {
  const files::SeekOrigin from =
      origin == 1 ? files::SeekOrigin::Current : (origin == 2 ? files::SeekOrigin::End : files::SeekOrigin::Begin);
  const int64_t moved = m_file ? m_file->Seek(offset, from) : -1;
  if (moved < 0 || moved > std::numeric_limits<int32_t>::max()) {
    AssertFalse(__LINE__);
    return 0;
  }
  position = static_cast<int32_t>(moved);
  return position;
}

int FileStream::Write(const void* buffer, int count) {
  uint32_t done = 0;
  if (!m_file || buffer == nullptr || count < 0 || !m_file->Write(buffer, static_cast<uint32_t>(count), &done)) {
    AssertFalse(__LINE__);
    return -1;
  }
  position += static_cast<int32_t>(done);
  return static_cast<int>(done);
}

void FileStream::Close() {
  m_file.reset();
  size = 0;
  position = 0;
}
