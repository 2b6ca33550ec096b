// QuenroAlbumModule.h - the album's media list. Here: what its video thumbnails need (the
// grabber, the source size of the last picture it loaded, the shared image cacher) and its bitmap
// files.
#pragma once

#include <cstdint>
#include <memory>

#include "QuenroVideoThumnail.h"
#include "ShareImageCacher.h"

class CQuenroAlbumModule {
 public:
  CQuenroAlbumModule() = default;
  ~CQuenroAlbumModule() = default;
  CQuenroAlbumModule(const CQuenroAlbumModule&) = delete;
  CQuenroAlbumModule& operator=(const CQuenroAlbumModule&) = delete;

  // Video thumbnails.
  // The video's thumbnail as a 256 x 256 bitmap file (the service's counted memory, the caller's),
  // from the shared cache or else from the grabber, then stored in the cache. The video's own
  // size is left in m_LastSourceWidth and m_LastSourceHeight.
  bool GetVideoThumbnailBitmap(const char16_t* path, uint8_t** bitmap, uint32_t* size);
  // A bitmap file of top-down 5-6-5 rows (width x 2 bytes rounded up to four); false for an empty
  // size or when the memory can't be had.
  static bool MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap, uint32_t* size);
  // The shared image cacher, made at the first call.
  ShareImageCacher* ImageCacher();

  CQuenroVideoThumnail m_VideoThumbnail;
  int m_LastSourceWidth = 0;
  int m_LastSourceHeight = 0;
  std::unique_ptr<ShareImageCacher> m_pImageCacher;
};
