// QDecodeTask.cpp - the steps both decode tasks share.
#include "QDecodeTask.h"

#include "PhotoLog.h"
#include "ShareImageCacher.h"
#include "caps/KitProblem.h"
#include "caps/KitRenderTask.h"
#include "platform/files.h"

namespace {

// Rounds a row of 2-byte pixels up to four bytes: width 5 gives 10 bytes, then 13 with 3 added,
// cut to 12. The 64-bit arithmetic keeps large sizes from wrapping.
uint64_t StrideOf(int width) { return (uint64_t(width) * 2 + 3) & ~uint64_t{3}; }

// Whether a picture of this size fits a pool buffer at 16 bits a pixel.
bool FitsPoolBuffer(int width, int height) {
  // 512 x 256 gives 1024 x 256 = 262144 bytes, exactly the limit, and still fits.
  return width > 0 && height > 0 && StrideOf(width) * uint64_t(height) <= QDecodeTask::kMaxOutputBytes;
}

}  // namespace

// Leaves m_Step, m_Session and m_pKitTask as they are, so a Reset built on this has to deal with
// those itself.
void QDecodeTask::ResetDecode() {
  ResetTask();
  m_Path.clear();
  m_pImageCacher = nullptr;
  m_ThumbnailPath.clear();
  m_FileTime[0] = m_FileTime[1] = 0;
  CacheRequest& r = m_CacheRequest;
  r.m_Output.Release();
  r.ReplaceCached(nullptr);
  r.m_Quality = r.m_Width = r.m_Height = 0;
  r.m_SourceWidth = r.m_SourceHeight = r.m_OutputWidth = r.m_OutputHeight = 0;
  m_UsedCache = false;
  m_SaveToCache = false;
  m_Result = kNotEnded;
  m_Problem.clear();
}

bool QDecodeTask::Step() {
  if (m_Result != kNotEnded) return false;
  caps::TakeKitProblem();  // what the kit said before this step is not about this step
  const bool more = StepOnce();
  // Runs once for each failure, since the check at the top turns away later calls until the result
  // is reset.
  if (m_Result == kFailed) Failed();
  return more;
}

bool QDecodeTask::FailWith(std::string why) {
  // An empty reason falls back on the kit's message, which Step emptied beforehand, so it stems
  // from the current step.
  if (why.empty()) why = caps::TakeKitProblem();
  m_Problem = why.empty() ? "the imaging kit refused it" : std::move(why);
  m_Result = kFailed;
  return false;
}

bool QDecodeTask::Fail(int line, std::string why) {
  PhotoLog(u"elog %s %d", m_Source, line);
  return FailWith(std::move(why));
}

bool QDecodeTask::Succeed() {
  m_Result = kSucceeded;
  return false;
}

bool QDecodeTask::FailOpen(int pathLine, int errorLine) {
  // Read before the log calls, which could change the system's last error.
  const long error = platform::files::LastError();
  PhotoLog(u"elog %s %s %d", m_Path.c_str(), m_Source, pathLine);
  PhotoLog(u"elog %d %s %d", static_cast<int>(error), m_Source, errorLine);
  return FailWith("the file can't be opened");
}

bool QDecodeTask::ReadFileTime(std::u16string_view path) {
  const auto info = platform::files::GetFileInfo(path);
  if (!info) return false;
  m_FileTime[0] = static_cast<uint32_t>(info->lastWriteTime);
  m_FileTime[1] = static_cast<uint32_t>(info->lastWriteTime >> 32);
  return true;
}

bool QDecodeTask::FetchCached() {
  CacheRequest& r = m_CacheRequest;
  r.m_Quality = 0;
  r.m_Width = 128;
  r.m_Height = 128;
  if (m_pImageCacher->GetImageCache(m_Path, m_FileTime[0], m_FileTime[1], &r)) {
    if (FitsPoolBuffer(r.m_OutputWidth, r.m_OutputHeight)) return true;
    PhotoLog(u"Cache output size %d,%d does not fit.", r.m_OutputWidth, r.m_OutputHeight);
    // An entry that is too large is dropped and then treated as a miss, so the fresh decode
    // replaces it through StoreIfAsked.
    r.ReplaceCached(nullptr);
  }
  m_SaveToCache = true;
  return false;
}

bool QDecodeTask::OpenCached() {
  CacheRequest& r = m_CacheRequest;
  Buffer cached;
  cached.m_pData = r.m_pCached ? r.m_pCached->data : nullptr;
  cached.m_Size = r.m_pCached ? r.m_pCached->size : 0;
  // Marks the bytes as belonging to the cache entry, so this local buffer doesn't free them.
  cached.m_OutsideOwned = true;
  if (!cached.m_pData || !m_Session.OpenBuffer(cached, caps::kFormatJpeg)) {
    m_SaveToCache = true;
    return false;
  }
  m_UsedCache = true;
  PhotoLog(u"Use Cache %d,%d %d,%d", r.m_SourceWidth, r.m_SourceHeight, r.m_OutputWidth, r.m_OutputHeight);
  return true;
}

bool QDecodeTask::PrepareOutput() {
  CacheRequest& r = m_CacheRequest;
  Buffer& out = r.m_Output;
  if (!out.m_OutsideOwned) return out.Create(r.m_OutputWidth, r.m_OutputHeight);
  if (r.m_OutputWidth <= 0 || r.m_OutputHeight <= 0) return false;
  const uint64_t stride = StrideOf(r.m_OutputWidth);
  const uint64_t size = stride * uint64_t(r.m_OutputHeight);
  // On entry m_Size is the room in the buffer; below it becomes the bytes this picture uses. A
  // later, larger output is then refused unless the full size is put back.
  if (!out.m_pData || size > out.m_Size) return false;
  out.m_Stride = static_cast<int>(stride);
  out.m_Size = static_cast<uint32_t>(size);
  return true;
}

// Needs PrepareOutput first, which sets the stride used here.
caps::KitPicture QDecodeTask::Target() const {
  const CacheRequest& r = m_CacheRequest;
  caps::KitPicture target;
  target.buffer = r.m_Output.Kit();
  target.width = r.m_OutputWidth;
  target.height = r.m_OutputHeight;
  target.stride = r.m_Output.m_Stride;
  target.format = caps::kColourRgb565Target;
  return target;
}

void QDecodeTask::StoreIfAsked() {
  if (!m_pImageCacher || !m_SaveToCache) return;
  // The lookup's 128 x 128 in the same record is overwritten with 512 x 512 before saving.
  m_CacheRequest.m_Quality = 0;
  m_CacheRequest.m_Width = 512;
  m_CacheRequest.m_Height = 512;
  m_pImageCacher->SaveImageCache(m_Path, m_FileTime[0], m_FileTime[1], &m_CacheRequest);
}

bool QDecodeTask::RenderStep(int line, int next) {
  const caps::KitResult result = m_pKitTask.Get()->Step();
  // CERR_OK means the render has more to do, so m_Step stays and the next call comes back here.
  if (result == caps::CRES_TASK_COMPLETE) m_Step = next;
  if (result == caps::CRES_TASK_COMPLETE || result == caps::CERR_OK) return true;
  PhotoLog(u"elog %d %s %d", static_cast<int>(result), m_Source, line);
  std::string why = caps::TakeKitProblem();
  return FailWith(why.empty() ? caps::KitResultText(result) : std::move(why));
}

void QDecodeTask::EndRender() {
  // The render was started from the session, so it is destroyed before the session closes. After a
  // whole render none is held and Destroy does nothing.
  m_pKitTask.Destroy();
  m_Session.Close();
}

bool QDecodeTask::StepRender(bool whole, int startLine, int stepLine) {
  // Each call does one step, so the caller can stop between them. A stepwise render goes 64, 65
  // (repeated), 66, 67, 68; a whole one skips 65, where m_pKitTask would be empty.
  switch (m_Step) {
    case kRenderStart:
      if (!m_Session.Render(Target(), whole ? nullptr : &m_pKitTask)) return Fail(startLine);
      m_Step = whole ? kRenderEnd : kRender;
      return true;
    case kRender:
      return RenderStep(stepLine, kRenderEnd);
    case kRenderEnd:
      EndRender();
      m_Step = kStore;
      return true;
    // Any other step number lands here too, so calling this again at kAfterStore would store the
    // output twice.
    default:  // kStore
      StoreIfAsked();
      m_Step = kAfterStore;
      return true;
  }
}
