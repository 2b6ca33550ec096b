// CacheRequest.h - what a decode task exchanges with the shared thumbnail cache: the quality and
// size it asks for (or that a fetched entry has), the picture's four sizes, the thumbnail's pixels
// to store, and the cached JPEG a fetch hands back (a kit buffer, freed with the request).
#pragma once

#include "Buffer.h"
#include "caps/KitBuffer.h"

struct CacheRequest {
  int m_Quality = 0;
  int m_Width = 0;
  int m_Height = 0;
  // Stored and fetched together, in this order, as one block of the entry.
  int m_SourceWidth = 0;
  int m_SourceHeight = 0;
  int m_OutputWidth = 0;
  int m_OutputHeight = 0;
  Buffer m_Output;  // 16-bit 5-6-5 rows of the output size, with their stride
  caps::KitBuffer* m_pCached = nullptr;

  CacheRequest() = default;
  ~CacheRequest() { ReplaceCached(nullptr); }
  CacheRequest(const CacheRequest&) = delete;
  CacheRequest& operator=(const CacheRequest&) = delete;

  void ReplaceCached(caps::KitBuffer* cached) {
    caps::KitBufferDestroy(m_pCached);
    m_pCached = cached;
  }
};
