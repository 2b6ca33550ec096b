// BufferSource.h - the fixed pool of decode buffers.
// The pool's memory is allocated once, in two chunks of 2 MiB from the service's counted heap, and
// cut into buffers of 0x40000 bytes (256 x 512 pixels of 16 bits): eight in the first chunk, seven
// in the second. Decoding then never allocates pixel memory. No lock: the pool is made and destroyed
// while the decode thread does not run, and buffers are taken on the thread that drives decoding.
#pragma once

#include <cstdint>

#include "DecodeBuffer.h"

class BufferSource {
 public:
  static constexpr uint32_t kBufferSize = 0x40000;
  static constexpr uint32_t kBuffersPerChunk = 8;
  static constexpr uint32_t kChunkSize = kBufferSize * kBuffersPerChunk;
  static constexpr uint32_t kChunkCount = 2;
  static constexpr uint32_t kMaxBuffers = 15;

  BufferSource() = default;
  ~BufferSource();
  BufferSource(const BufferSource&) = delete;
  BufferSource& operator=(const BufferSource&) = delete;

  // Makes the pool afresh and returns how many buffers it holds: 15, fewer when memory runs short.
  // The pool's dimensions are fixed; the arguments are the caller's wish (0x40000 and 15).
  uint32_t Create(uint32_t bufferSize, uint32_t bufferCount);
  // The first free buffer, now taken; null when every buffer is taken.
  DecodeBuffer* Acquire();
  void Destroy();

  uint32_t BufferCount() const { return m_BufferCount; }

 private:
  uint32_t Fail(int line);

  uint8_t** m_pChunks = nullptr;
  uint32_t m_ChunkCount = 0;
  DecodeBuffer** m_pBuffers = nullptr;
  uint32_t m_BufferCount = 0;
};
