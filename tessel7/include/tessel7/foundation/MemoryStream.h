// MemoryStream.h - a stream over a block of memory.
// Either over memory somebody else owns (reads and writes stay inside it), or owning its block
// (from the C heap), which writes past the end grow to exactly the new end. Seek does not clamp
// the position, but no read or write touches memory outside the block: a read or write at a
// position outside it fails with -1. Results only; nothing is traced.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Stream.h"

class TESSEL7_API MemoryStream : public Stream {
 public:
  // Empty and owning.
  MemoryStream();
  // Over `length` bytes of foreign memory, not owned.
  MemoryStream(const void* memory, int length);
  ~MemoryStream() override;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Gives an owning stream a block allocated with fast_malloc (luart/fastheap.h), `length` bytes long, in place of
  // its own (which is freed); the position goes back to 0.
  void Adopt(uint8_t* block, int length);
  uint8_t* GetBuffer() const { return buffer; }
  bool Owns() const { return owns; }

  int ReadAt(void* data, int offset, int count) override;  // always -1
  int Read(void* data, int count) override;
  int Seek(int offset, int origin) override;
  // Grows an owned block to exactly position + count (a gap before the position reads as zeros);
  // 0 when it can't grow, -1 for foreign memory, a negative position or count.
  int Write(const void* data, int count) override;
  void Close() override;

 private:
  uint8_t* buffer = nullptr;
  bool owns = true;
};
