// MemoryStream.cpp - reading and writing a block of memory, growing it when owned.
#include "tessel7/foundation/MemoryStream.h"

#include <cstring>
#include <limits>

#include "luart/fastheap.h"

// Reads and writes a block of memory at a position that Read, Write and Seek share. An owned block
// is grown by Write and freed by Close; a borrowed one, taken by the second constructor, keeps its
// size and refuses writes past it.
MemoryStream::MemoryStream() = default;

MemoryStream::MemoryStream(const void* memory, int length)
    : buffer(static_cast<uint8_t*>(const_cast<void*>(memory))), owns(false) {
  size = memory != nullptr && length > 0 ? length : 0;
}

MemoryStream::~MemoryStream() { Close(); }

void MemoryStream::Adopt(uint8_t* block, int length) {
  Close();
  buffer = block;
  size = block != nullptr && length > 0 ? length : 0;
}

int MemoryStream::ReadAt(void*, int, int) { return -1; }

int MemoryStream::Read(void* data, int count) {
  // Summed in 64 bits so that it can't overflow. A read that doesn't fit whole fails and moves
  // nothing: size 10, position 8 and count 3 give 11 > 10, so -1.
  if (count < 0 || position < 0 || static_cast<int64_t>(position) + count > size) return -1;
  if (count == 0) return 0;
  if (data == nullptr) return -1;
  std::memcpy(data, buffer + position, static_cast<size_t>(count));
  position += count;
  return count;
}

int MemoryStream::Seek(int offset, int origin) {
  int64_t target;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      target = static_cast<int64_t>(position) + offset;
      break;
    case 2:
      target = static_cast<int64_t>(size) + offset;
      break;
    default:
      return position;
  }
  // Not clamped to the block; kept in 32 bits as a 32-bit position would be.
  position = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(target)));
  return position;
}

int MemoryStream::Write(const void* data, int count) {
  if (count < 0 || position < 0 || (count > 0 && data == nullptr)) return -1;
  const int64_t end = static_cast<int64_t>(position) + count;
  if (end > std::numeric_limits<int32_t>::max()) return -1;
  if (end > size) {
    if (!owns) return -1;
    auto* grown = static_cast<uint8_t*>(fast_realloc(buffer, static_cast<size_t>(end)));
    // Answers 0 for want of memory, where refused arguments answer -1; buffer, size and position
    // are not changed.
    if (grown == nullptr) return 0;
    // A seek past the end leaves a gap: with size 4 and position 10, bytes 4 to 9 are zeroed
    // before the data goes in at 10.
    if (position > size) std::memset(grown + size, 0, static_cast<size_t>(position - size));
    buffer = grown;
    size = static_cast<int32_t>(end);
  }
  if (count > 0) std::memcpy(buffer + position, data, static_cast<size_t>(count));
  position += count;
  return count;
}

void MemoryStream::Close() {
  if (owns) fast_free(buffer);
  buffer = nullptr;
  size = 0;
  position = 0;
}
