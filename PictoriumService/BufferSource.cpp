// BufferSource.cpp - the decode buffers, cut from two chunks of counted memory.
#include "BufferSource.h"

#include <new>

#include "CountedAlloc.h"
#include "PhotoLog.h"

namespace {

// Carves a fixed pool of decode buffers out of large chunks, so that taking a buffer later needs
// no allocation. Create drops any old pool, then builds the chunks and the buffer objects; Acquire
// marks one as taken. Destroy serves the destructor, the restart and the failure path alike. The
// two counts record how much was really built, so Acquire and Destroy also work on a partial pool.
constexpr const char16_t* kSource = u".\\BufferSource";

}  // namespace

BufferSource::~BufferSource() { Destroy(); }

// Undoes a half-built pool and returns 0, so Create can report failure in one statement.
uint32_t BufferSource::Fail(int line) {
  PhotoLog(u"elog %s %d", kSource, line);
  Destroy();
  return 0;
}

uint32_t BufferSource::Create(uint32_t, uint32_t) {
  Destroy();
  PhotoLog(u"BufferSource::Create %u x %u", kBufferSize, kMaxBuffers);
  PhotoLog(u"BufferSource chunks requirement: %u %ux%u", kChunkSize, kBuffersPerChunk, kChunkCount);

  m_pChunks = static_cast<uint8_t**>(CountedAllocDecodeBuffer(kChunkCount * sizeof(uint8_t*)));
  if (!m_pChunks) return Fail(146);
  while (m_ChunkCount < kChunkCount) {
    auto* chunk = static_cast<uint8_t*>(CountedAllocDecodeBuffer(kChunkSize));
    if (!chunk) {
      PhotoLog(u"elog %s %d", kSource, 136);
      break;
    }
    m_pChunks[m_ChunkCount++] = chunk;
  }
  if (m_ChunkCount == 0) return Fail(146);
  PhotoLog(u"%u chunks created.", m_ChunkCount);

  m_pBuffers = static_cast<DecodeBuffer**>(CountedAllocDecodeBuffer(kMaxBuffers * sizeof(DecodeBuffer*)));
  if (!m_pBuffers) return Fail(167);
  uint32_t chunk = 0;
  uint32_t slot = 0;
  while (m_BufferCount < kMaxBuffers) {
    void* memory = CountedAllocDecodeBuffer(sizeof(DecodeBuffer));
    if (!memory) {
      PhotoLog(u"elog %s %d", kSource, 193);
      break;
    }
    DecodeBuffer* buffer = new (memory) DecodeBuffer;
    buffer->m_pPixels = m_pChunks[chunk] + slot * kBufferSize;
    m_pBuffers[m_BufferCount++] = buffer;
    // Two chunks give slots 0 to 7 of the first and 0 to 6 of the second, 15 in all. With one
    // chunk the walk must stop after 8, as no second chunk pointer was stored.
    if (++slot == kBuffersPerChunk) {
      slot = 0;
      if (++chunk == m_ChunkCount) break;
    }
  }
  PhotoLog(u"%u buffers created.", m_BufferCount);
  return m_BufferCount;
}

DecodeBuffer* BufferSource::Acquire() {
  for (uint32_t i = 0; i < m_BufferCount; ++i) {
    if (!m_pBuffers[i]->m_InUse) {
      m_pBuffers[i]->m_InUse = true;
      return m_pBuffers[i];
    }
  }
  return nullptr;
}

void BufferSource::Destroy() {
  for (uint32_t i = 0; i < m_BufferCount; ++i) {
    // The pixels belong to a chunk freed further down, so the buffer lets go of them first.
    m_pBuffers[i]->m_pPixels = nullptr;
    m_pBuffers[i]->~DecodeBuffer();
    CountedFree(m_pBuffers[i]);
  }
  CountedFree(m_pBuffers);
  m_pBuffers = nullptr;
  m_BufferCount = 0;
  for (uint32_t i = 0; i < m_ChunkCount; ++i) CountedFree(m_pChunks[i]);
  CountedFree(m_pChunks);
  m_pChunks = nullptr;
  m_ChunkCount = 0;
}
