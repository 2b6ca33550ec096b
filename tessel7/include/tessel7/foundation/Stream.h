// Stream.h - the byte stream every loader reads files through.
// A stream has a size and a position (signed 32-bit byte counts); FileStream and MemoryStream
// implement reading, seeking, writing and closing, and the base adds the write helpers. Values are
// written in memory order (little-endian). Streams never buffer and never throw; a stream belongs
// to one thread at a time.
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"

class TESSEL7_API Stream {
 public:
  virtual ~Stream();
  virtual int GetLength();
  virtual int GetPosition();
  // Reads `count` bytes at an absolute offset; the number read, or -1.
  virtual int ReadAt(void* buffer, int offset, int count) = 0;
  // Reads at the position and advances it; the number read, or -1.
  virtual int Read(void* buffer, int count) = 0;
  // Origin 0 counts from the start, 1 from the position, 2 from the end; the new position.
  virtual int Seek(int offset, int origin) = 0;
  // Writes at the position and advances it; the number written, or -1.
  virtual int Write(const void* buffer, int count) = 0;
  virtual bool WriteByte(uint8_t value);
  virtual bool WriteInt32(int32_t value);
  virtual bool WriteUInt32(uint32_t value);
  virtual bool WriteFixed(ostrim::fixed value);  // its raw 32-bit word
  // The length in units as 4 bytes, then the UTF-16 units (no terminator).
  virtual bool WriteString(const Bstrlib::BString& value);
  virtual void Close() = 0;

 protected:
  int32_t size = 0;
  int32_t position = 0;
};
