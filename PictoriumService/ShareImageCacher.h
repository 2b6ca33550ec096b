// ShareImageCacher.h - stores and fetches thumbnails in the cache shared between processes.
// A thumbnail is stored as an entry: a 40-byte header (sign, quality, the size it serves, the
// picture's four sizes, the data size and a checksum of those nine words) and the thumbnail encoded
// as JPEG by the imaging kit. A fetch checks the entry before it hands the JPEG back. The cache
// files are opened on the first store or fetch and kept until Release; an open that failed is tried
// again at the next call.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "CacheRequest.h"
#include "FileCache.h"

class ShareImageCacher {
 public:
  static constexpr uint32_t kEntrySign = 0x13579247;
  static constexpr uint32_t kEntryHeaderSize = 40;
  static constexpr const char16_t* kCacheFolder = u"\\Application Data\\Quenro\\Quenro Album\\Cache\\";

  ShareImageCacher() = default;
  ~ShareImageCacher() { Release(); }
  ShareImageCacher(const ShareImageCacher&) = delete;
  ShareImageCacher& operator=(const ShareImageCacher&) = delete;

  bool Init();
  // Stores the request's output pixels (output width x height, 5-6-5) under the path and file time.
  bool SaveImageCache(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh, CacheRequest* request);
  // Fetches them: on success the request holds the entry's JPEG, quality, size and four sizes.
  bool GetImageCache(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh, CacheRequest* request);
  void Release();

  FileCache* Cache() const { return m_pFileCache.get(); }

 private:
  // The first steps of a store and a fetch: the record naming the path, then Init.
  bool Begin(const char16_t* record, std::u16string_view path);

  std::mutex m_lock;  // Init and Release, from the decode and the UI thread
  std::unique_ptr<FileCache> m_pFileCache;
};
