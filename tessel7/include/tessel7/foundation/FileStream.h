// FileStream.h - a read-only view of one file through the platform file layer.
// Initialize opens an existing file for reading (hashed flat names apply). Every failure is
// reported twice: an assertion report for "false" and the result (-1 for reads and writes, 0 for a
// failed seek, false for Initialize). Each operation is one platform call.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Stream.h"

class TESSEL7_API FileStream : public Stream {
 public:
  FileStream();
  ~FileStream() override;

  // Closes any open file, then opens the path; false for a null path or a file that can't be
  // opened or sized, or is larger than `limit` bytes, the cap of the kind of file it is read as
  // (the stream then holds no file).
  bool Initialize(const char16_t* path, uint64_t limit = platform::files::kDocumentLimit);

  int ReadAt(void* buffer, int offset, int count) override;
  int Read(void* buffer, int count) override;
  int Seek(int offset, int origin) override;
  int Write(const void* buffer, int count) override;
  void Close() override;

 private:
  std::unique_ptr<platform::files::File> m_file;
};
