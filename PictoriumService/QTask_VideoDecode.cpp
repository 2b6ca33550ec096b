// QTask_VideoDecode.cpp - the video decode task's steps.
#include "QTask_VideoDecode.h"

#include "PhotoLog.h"
#include "QuenroVideoThumnail.h"
#include "platform/files.h"

namespace {

// Makes a video's thumbnail by stepping through m_Step, one case of StepOnce a call. The file is
// opened just to read its time; then the picture comes from the shared cache or, on a miss, from
// the thumbnail grabber. A grabbed bitmap is opened as raw pixels, while a cached one goes
// straight to the output step. Both then take the same render and store steps.
enum StepNo { kFileTime, kCacheLookup, kCacheOpen, kGrab, kSession, kOutput };

constexpr int kThumbnailSide = 256;

}  // namespace

// Ends the render before the bitmap is deleted, as m_SourceImage describes that bitmap's pixels.
// The grabber is not owned and its pointer is cleared, so it must be set again before the next
// run.
void QTask_VideoDecode::Reset() {
  EndRender();
  DeleteBitmapHandle(m_hBitmap);
  m_hBitmap = nullptr;
  ResetDecode();
  m_pVideoThumbnailer = nullptr;
  m_Step = kFileTime;
  m_Bitmap = {};
  m_SourceImage = {};
}

bool QTask_VideoDecode::StepOnce() {
  switch (m_Step) {
    case kFileTime: {
      auto file = platform::files::File::Open(m_Path, platform::files::kRead, platform::files::kOpenExisting);
      if (!file) return FailOpen(109, 110);
      const bool timed = ReadFileTime(file->Path());
      file.reset();
      if (!timed) return Fail(123);
      m_Step = m_pImageCacher ? kCacheLookup : kGrab;
      return true;
    }
    case kCacheLookup:
      // A miss, or an entry that won't open in the next step, leads to the grabber, so cache
      // trouble does not fail the task.
      m_Step = FetchCached() ? kCacheOpen : kGrab;
      return true;
    case kCacheOpen:
      m_Step = OpenCached() ? kOutput : kGrab;
      return true;
    case kGrab:
      // GrabThumbnail has already recorded why it failed, so nothing more is reported here.
      if (!GrabThumbnail()) return false;
      m_Step = kSession;
      return true;
    case kSession:
      // The session works from the bitmap's pixels, so m_hBitmap stays held until Reset.
      if (!DescribeBitmapPixels(m_Bitmap, &m_SourceImage) || !m_Session.OpenRaw(m_SourceImage)) return Fail(252);
      m_Step = kOutput;
      return true;
    case kOutput:
      if (!PrepareOutput()) return Fail(274);
      m_Step = kRenderStart;
      return true;
    case kRenderStart:
    case kRender:
    case kRenderEnd:
    case kStore:
      return StepRender(false, 296, 93);
    case kAfterStore:
      return Succeed();
    default:
      return Fail(332);
  }
}

bool QTask_VideoDecode::GrabThumbnail() {
  if (!m_pVideoThumbnailer) return Fail(186);
  int width = kThumbnailSide, height = kThumbnailSide;
  // The size passed in is the one wanted; the size really delivered is read from the bitmap below,
  // and that becomes the source size.
  if (!m_pVideoThumbnailer->GrabThumbnail(m_Path.c_str(), &m_hBitmap, &width, &height)) return Fail(196);
  // A call that succeeds can still leave no bitmap, so the handle is tested separately.
  if (!m_hBitmap) {
    PhotoLog(u"CQuenroVideoThumnail::GrabThumbnail return TRUE but get a NULL hBitmap !!!");
    return FailWith("the thumbnail service gave no picture");
  }
  if (!platform::gdi::GetBitmap(m_hBitmap, &m_Bitmap)) {
    PhotoLog(u"elog %d %s %d", static_cast<int>(platform::gdi::LastError()), m_Source, 213);
    return FailWith("its thumbnail can't be read");
  }
  if (m_Bitmap.width == 0 || m_Bitmap.height == 0) return Fail(221);
  CacheRequest& r = m_CacheRequest;
  r.m_OutputWidth = kThumbnailSide;
  r.m_OutputHeight = kThumbnailSide;
  r.m_SourceWidth = m_Bitmap.width;
  r.m_SourceHeight = m_Bitmap.height;
  return true;
}
