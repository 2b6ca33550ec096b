// QuenroAlbumModule.cpp - the media list's video thumbnails and bitmap files.
#include "QuenroAlbumModule.h"

#include "BitmapFile.h"
#include "Buffer.h"
#include "CacheRequest.h"
#include "PhotoLog.h"
#include "Session.h"
#include "caps/KitResult.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

// Makes a finished bitmap file from a video's thumbnail in one call, with no time slices. The
// picture is decoded from the shared cache when possible and otherwise grabbed from the video;
// both ways meet at one render into a 256 x 256 buffer, which is then wrapped as a bitmap file.
// Only a freshly grabbed picture is stored back. The source size is kept in members for the caller
// to read after the call.
constexpr const char16_t* kSource = u".\\QuenroAlbumModule";
constexpr int kThumbnailSide = 256;

// Deletes the grabber's bitmap on every way out.
struct HeldBitmap {
  platform::gdi::Object handle = nullptr;
  ~HeldBitmap() { DeleteBitmapHandle(handle); }
};

}  // namespace

bool CQuenroAlbumModule::MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap,
                                        uint32_t* size) {
  return WriteBitmapFile(width, height, pixels, 0, kSource, 1105, bitmap, size);
}

ShareImageCacher* CQuenroAlbumModule::ImageCacher() {
  // The module keeps ownership; callers get a plain pointer that is good for as long as the module
  // lives.
  if (!m_pImageCacher) m_pImageCacher = std::make_unique<ShareImageCacher>();
  return m_pImageCacher.get();
}

bool CQuenroAlbumModule::GetVideoThumbnailBitmap(const char16_t* path, uint8_t** bitmap, uint32_t* size) {
  *bitmap = nullptr;
  *size = 0;
  const uint32_t start = platform::TickCount();
  PhotoLog(u"GVT %s", path);
  m_LastSourceWidth = m_LastSourceHeight = 0;

  uint64_t time = 0;
  // The file is opened only to see that it can be read, and is closed again before the time is
  // fetched. If either fails the time stays 0 and the work goes on; the grabber then decides
  // whether there is a picture.
  if (platform::files::File::Open(path, platform::files::kRead, platform::files::kOpenExisting)) {
    if (const auto info = platform::files::GetFileInfo(path)) time = info->lastWriteTime;
  }
  // The cache takes the 64-bit time as two halves: 0x0123456789ABCDEF becomes low 0x89ABCDEF and
  // high 0x01234567.
  const uint32_t timeLow = static_cast<uint32_t>(time), timeHigh = static_cast<uint32_t>(time >> 32);

  ShareImageCacher* cacher = ImageCacher();
  CacheRequest request;
  request.m_Quality = 0;
  request.m_Width = request.m_Height = 128;
  Session session;
  bool fromCache = false;
  if (cacher->GetImageCache(path, timeLow, timeHigh, &request) && request.m_pCached) {
    Buffer cached;
    cached.m_pData = request.m_pCached->data;
    cached.m_Size = request.m_pCached->size;
    // The bytes belong to the cached entry, and the flag marks them as not this local buffer's to
    // free.
    cached.m_OutsideOwned = true;
    // An entry that can't be opened leaves this false, and the video is grabbed as if nothing had
    // been cached.
    fromCache = session.OpenBuffer(cached, caps::kFormatJpeg);
  }
  // Lives to the end of the function, because pixels refers to the bitmap's memory while the
  // session renders.
  HeldBitmap held;
  int sourceWidth, sourceHeight;
  caps::KitPicture pixels;
  bool described = false;
  if (fromCache) {
    PhotoLog(u"GVT Use Cache %d,%d %d,%d", request.m_SourceWidth, request.m_SourceHeight, request.m_OutputWidth,
             request.m_OutputHeight);
    sourceWidth = request.m_SourceWidth;
    sourceHeight = request.m_SourceHeight;
  } else {
    int width = kThumbnailSide, height = kThumbnailSide;
    if (!m_VideoThumbnail.GrabThumbnail(path, &held.handle, &width, &height)) {
      PhotoLog(u"elog %s %s %d", path, kSource, 520);
      return false;
    }
    if (!held.handle) {
      PhotoLog(u"CQuenroVideoThumnail::GrabThumbnail return TRUE but get a NULL hBitmap !!!");
      return false;
    }
    platform::gdi::Bitmap description;
    if (!platform::gdi::GetBitmap(held.handle, &description)) {
      PhotoLog(u"elog %d %s %d", static_cast<int>(platform::gdi::LastError()), kSource, 534);
      return false;
    }
    PhotoLog(u"GVT decode %d %d %d", static_cast<int>(description.bitsPixel), description.width, description.height);
    sourceWidth = description.width;
    sourceHeight = description.height;
    // A failure here is not acted on until the source size has been recorded and tested for zero
    // below.
    described = DescribeBitmapPixels(description, &pixels);
  }
  // Set for a cached and a grabbed picture alike. A return before this point leaves both members
  // at 0, as cleared at the start.
  m_LastSourceWidth = sourceWidth;
  m_LastSourceHeight = sourceHeight;
  if (sourceWidth == 0 || sourceHeight == 0) {
    PhotoLog(u"elog %s %s %d", path, kSource, 556);
    return false;
  }
  if (!fromCache && (!described || !session.OpenRaw(pixels))) {
    PhotoLog(u"elog %s %s %d", path, kSource, 578);
    return false;
  }

  Buffer& output = request.m_Output;
  // Lets go of any buffer the request already holds before a new one is made.
  output.Release();
  if (!output.Create(kThumbnailSide, kThumbnailSide)) {
    PhotoLog(u"elog %s %s %d", path, kSource, 589);
    return false;
  }
  caps::KitPicture target;
  target.buffer = output.Kit();
  target.width = target.height = kThumbnailSide;
  target.stride = output.m_Stride;
  // Two bytes a pixel, the row format MakeBitmapFile expects for its input.
  target.format = caps::kColourRgb565Target;
  if (!session.Render(target, nullptr)) {
    PhotoLog(u"elog %s %s %d", path, kSource, 602);
    return false;
  }
  session.Close();
  if (!fromCache) {
    request.m_Quality = 0;
    request.m_Width = request.m_Height = 512;
    request.m_SourceWidth = sourceWidth;
    request.m_SourceHeight = sourceHeight;
    request.m_OutputWidth = request.m_OutputHeight = kThumbnailSide;
    // The result is not looked at: a thumbnail that can't be stored is still returned to the
    // caller.
    cacher->SaveImageCache(path, timeLow, timeHigh, &request);
  }
  if (!MakeBitmapFile(kThumbnailSide, kThumbnailSide, output.m_pData, bitmap, size)) {
    PhotoLog(u"elog %s %s %d", path, kSource, 630);
    return false;
  }
  PhotoLog(u"GVT %u", platform::TickCount() - start);
  return true;
}
