// QuenroVideoThumnail.cpp - the video thumbnail grabber.
#include "QuenroVideoThumnail.h"

#include <cstdint>

#include "PhotoLog.h"
#include "caps/KitResult.h"
#include "platform/bstr.h"

namespace {

// Fetches a video's thumbnail as a bitmap handle and describes a bitmap's pixels to the imaging
// kit without copying them. GrabThumbnail holds m_Lock for the whole request and takes m_StopLock
// inside it just to publish the new service object; SetStopped takes m_StopLock alone. Any new
// code that needs both must keep that order, or the two threads can deadlock.
constexpr const char16_t* kSource = u".\\QuenroVideoThumnail";

}  // namespace

// Takes neither lock, so no request or stop may still be running when the grabber is destroyed.
CQuenroVideoThumnail::~CQuenroVideoThumnail() {
  if (m_pGetThumbnail) m_pGetThumbnail->Release();
  m_pGetThumbnail = nullptr;
}

bool CQuenroVideoThumnail::GrabThumbnail(const char16_t* path, platform::gdi::Object* bitmap, int* width,
                                         int* height) {
  namespace thumbnails = platform::thumbnails;
  PhotoLog(u"%s(%s)", u"CQuenroVideoThumnail::GrabThumbnail", path ? path : u"");
  // width and height are not checked here, yet both are read below, so they must never be null.
  if (!path || !bitmap) {
    PhotoLog(u"elog %s %d", kSource, 39);
    return false;
  }
  *bitmap = nullptr;
  std::lock_guard<std::mutex> hold(m_Lock);
  if (!m_Initialized) {
    PhotoLog(u"Init CLSID_GetThumbnail.");
    void* made = nullptr;
    if (!thumbnails::Failed(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                                        thumbnails::kIidGetThumbnail, &made))) {
      std::lock_guard<std::mutex> stopHold(m_StopLock);
      m_pGetThumbnail = static_cast<thumbnails::IGetThumbnail*>(made);
      // A stop that came before the service existed was only recorded in m_Stopped; without this
      // the new service would never hear of it.
      if (m_Stopped) m_pGetThumbnail->SetStopped(true);
    }
    m_Initialized = true;
  }
  if (!m_pGetThumbnail) {
    PhotoLog(u"elog %s %s %d", path, kSource, 72);
    return false;
  }
  platform::Bstr text = platform::SysAllocString(path);
  // The service works on copies, so a failed request leaves the caller's sizes as they were.
  int32_t askedWidth = *width, askedHeight = *height;
  const int32_t result = m_pGetThumbnail->get_Thumbnail(text, bitmap, &askedWidth, &askedHeight);
  PhotoLog(u"IGetThumbnail::get_Thumbnail  HRESULT = %u  hBitmap = %u", static_cast<uint32_t>(result),
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*bitmap)));
  platform::SysFreeString(text);
  // A success code with a null bitmap still counts as a failure.
  if (!thumbnails::Failed(result) && *bitmap) {
    *width = askedWidth;
    *height = askedHeight;
    return true;
  }
  PhotoLog(u"elog %s %s %d", path, kSource, 69);
  DeleteBitmapHandle(*bitmap);  // a failed request hands nothing back
  *bitmap = nullptr;
  return false;
}

void CQuenroVideoThumnail::SetStopped(bool stopped) {
  std::lock_guard<std::mutex> hold(m_StopLock);
  m_Stopped = stopped;
  if (m_pGetThumbnail) m_pGetThumbnail->SetStopped(stopped);
}

void DeleteBitmapHandle(platform::gdi::Object bitmap) {
  if (bitmap) platform::gdi::DeleteObject(bitmap);
}

bool DescribeBitmapPixels(const platform::gdi::Bitmap& bitmap, caps::KitPicture* picture) {
  uint32_t format;
  switch (bitmap.bitsPixel) {
    case 16: format = caps::kColourRgb565; break;
    case 32: format = caps::kColourBgr; break;
    default: return false;
  }
  // Rejecting sizes of zero or less also keeps the unsigned casts below from turning a negative
  // into a huge length.
  if (!bitmap.topDown || !bitmap.bits || bitmap.width <= 0 || bitmap.height <= 0 || bitmap.widthBytes <= 0) {
    return false;
  }
  // The buffer points into the bitmap's own memory, so the bitmap must outlive the picture. Its
  // length counts row padding: 101 pixels of 16 bits use 202 bytes, but with widthBytes 204 and
  // height 50 it is 10200.
  picture->buffer = {static_cast<uint32_t>(bitmap.widthBytes) * static_cast<uint32_t>(bitmap.height),
                     static_cast<uint8_t*>(bitmap.bits)};
  picture->width = bitmap.width;
  picture->height = bitmap.height;
  picture->stride = bitmap.widthBytes;
  picture->format = format;
  return true;
}
