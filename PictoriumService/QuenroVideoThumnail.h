// QuenroVideoThumnail.h - the album's video thumbnail grabber: asks the system's thumbnail service
// (created on the first request, once: a failed creation is not tried again) for the bitmap of a
// frame of a video. The decode thread and the UI thread share one grabber; a lock makes their
// requests one at a time. A shutdown stops the grabber (and its service) while it waits for the
// decode thread, so that a request that stalls gives up instead of holding the shutdown.
#pragma once

#include <mutex>

#include "caps/KitBuffer.h"
#include "platform/gdi.h"
#include "platform/thumbnails.h"

class CQuenroVideoThumnail {
 public:
  CQuenroVideoThumnail() = default;
  ~CQuenroVideoThumnail();
  CQuenroVideoThumnail(const CQuenroVideoThumnail&) = delete;
  CQuenroVideoThumnail& operator=(const CQuenroVideoThumnail&) = delete;

  // The thumbnail of the video at `path`: *width and *height ask for a size and give back the
  // bitmap's. The bitmap belongs to the caller (DeleteBitmapHandle).
  bool GrabThumbnail(const char16_t* path, platform::gdi::Object* bitmap, int* width, int* height);
  // While stopped, the request under way on another thread gives up and later ones fail at once.
  // Called from any thread, also while another one is in GrabThumbnail.
  void SetStopped(bool stopped);

 private:
  platform::thumbnails::IGetThumbnail* m_pGetThumbnail = nullptr;
  bool m_Initialized = false;
  std::mutex m_Lock;
  // Guards the stop and the service it is told to; never held across a request, so a stop reaches
  // the request under way. m_pGetThumbnail is set holding both locks.
  std::mutex m_StopLock;
  bool m_Stopped = false;
};

// Deletes a bitmap handle unless it is null.
void DeleteBitmapHandle(platform::gdi::Object bitmap);

// The imaging kit's description of a thumbnail bitmap's pixels: 16 bits as 5-6-5, 32 bits as blue,
// green, red and an unused byte. False for any other depth and for rows stored bottom-up.
bool DescribeBitmapPixels(const platform::gdi::Bitmap& bitmap, caps::KitPicture* picture);
