// QTask_ImageDecode.cpp - the picture decode task's steps.
#include "QTask_ImageDecode.h"

#include <algorithm>
#include <cstring>

#include "caps/KitPictureFile.h"
#include "ImageProvider.h"
#include "PhotoLog.h"
#include "platform/text.h"
#include "QuenroPictorium.h"
#include "tessel7/foundation/ProblemTally.h"

namespace {

// Each StepOnce call does the step held in m_Step and chooses the next, so the task can stop
// between calls. An ordinary picture is opened, timed, looked up in the cache, read into
// m_FileData, opened in the kit, turned, cropped and rendered. A cache hit goes from closing the
// file to the crop, and a prepared thumbnail file skips the cache, the orientation and the turn.
// m_FileData is optional: when the file can't be held in memory, the later steps work from its
// path. The render steps share m_Step and the same switch, so the two sets of numbers must not
// overlap.
enum StepNo {
  kFormat, kOpen, kFileTime, kCacheLookup, kCacheOpen, kFileSize, kRead, kClose, kOrientation, kQuickView,
  kSession, kSourceSize, kRotation, kCrop, kOutput
};

constexpr uint32_t kReadBlock = 4096;
constexpr float kFourThirds = 4.0f / 3.0f;
constexpr float kThreeQuarters = 3.0f / 4.0f;

// The panel's own pair of ratios: 5:3 and 3:5, or 3:2 and 2:3 on HVGA panels.
float RatioB() { return QuenroPictorium::IsPanelHVGA() ? 3.0f / 2.0f : 5.0f / 3.0f; }
// Computed by the same expression each time, so a target ratio taken from here compares exactly
// equal in ChooseOutputSize.
float RatioInverseB() { return QuenroPictorium::IsPanelHVGA() ? 2.0f / 3.0f : 3.0f / 5.0f; }

// Copies the bit pattern instead of converting the number, which fixes the ratio constants to the
// last bit; they are later compared with ==.
float FromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

const float QTask_ImageDecode::kRatioA = FromBits(0x3FE9DB46u);
const float QTask_ImageDecode::kRatioInverseA = FromBits(0x3F0C1EBEu);

// Puts every field of this class back to its starting value, so one object can decode picture
// after picture. That includes m_FullImage, so a caller must set it after the reset, not before.
void QTask_ImageDecode::Reset() {
  m_hFile.reset();
  EndRender();
  m_FileData.Release();
  ResetDecode();
  m_FullImage = false;
  m_Step = kFormat;
  m_Format = 0;
  m_FileSize = 0;
  m_ReadOffset = 0;
  m_Rotation = 0;
  m_Ratio = m_TargetRatio = 1.0f;
  m_Crop = {};
}

bool QTask_ImageDecode::StepOnce() {
  switch (m_Step) {
    case kFormat:
      if (!m_Session.GetFileFormat(FilePath(), &m_Format)) {
        PhotoLog(u"elog %s %s %d", m_Path.c_str(), m_Source, 228);
        return FailWith(std::string());
      }
      m_Step = kOpen;
      return true;
    case kOpen:
      if (!m_ThumbnailPath.empty()) PhotoLog(u"Load from cache file. %s", m_ThumbnailPath.c_str());
      m_hFile = platform::files::File::Open(FilePath(), platform::files::kRead, platform::files::kOpenExisting);
      if (!m_hFile) return FailOpen(251, 252);
      // A prepared thumbnail needs no file time, since it is neither looked up in the shared cache
      // nor cropped as an original.
      m_Step = m_ThumbnailPath.empty() ? kFileTime : kFileSize;
      return true;
    case kFileTime:
      if (!ReadFileTime(m_hFile->Path())) return Fail(277, "its last-write time can't be read");
      // Without a cacher the file is simply read; the file time is still required, and failing to
      // get it ends the task.
      m_Step = m_pImageCacher ? kCacheLookup : kFileSize;
      return true;
    case kCacheLookup:
      // A miss here, or a cached entry that can't be opened in the next step, falls back to
      // reading the original, so the cache can't make a decode fail.
      m_Step = FetchCached() ? kCacheOpen : kFileSize;
      return true;
    case kCacheOpen:
      m_Step = OpenCached() ? kClose : kFileSize;
      return true;
    case kFileSize: {
      const uint64_t size = m_hFile->Size();
      // Compared in 64 bits before the cast below, so a file of more than 4 GiB can't wrap to a
      // small size and pass. The message gives whole megabytes, rounded down.
      if (size > caps::kMaxKitBytes) {
        return Fail(338, "a file of " + std::to_string(size >> 20) + " MB (the album reads files of at most " +
                             std::to_string(caps::kMaxKitBytes >> 20) + " MB)");
      }
      m_FileSize = static_cast<uint32_t>(size);
      if (!m_FileData.Allocate(m_FileSize)) {
        PhotoLog(u"elog %s %d", m_Source, 352);
        // Lack of memory is not fatal: the read is skipped, and the steps that find no buffer open
        // the file by its path.
        m_Step = kClose;
        return true;
      }
      m_ReadOffset = 0;
      m_Step = kRead;
      return true;
    }
    case kRead:
      // ReadMore moves on to kClose by itself, after the last byte or on a failure; until then
      // this step repeats.
      ReadMore();
      return true;
    case kClose:
      m_hFile.reset();
      // A cached picture goes straight to the crop, as the orientation and opening steps are only
      // for a file decoded from scratch.
      m_Step = !m_ThumbnailPath.empty() ? kSession : m_UsedCache ? kCrop : kOrientation;
      return true;
    case kOrientation:
      ReadOrientation();
      m_Step = kQuickView;
      return true;
    case kQuickView:
      // The result is not checked: if the quick view fails, the session still has no kit and
      // OpenWhole opens the picture in full in the next step.
      if (m_Format == caps::kFormatJpeg && !m_Session.Kit()) {
        if (m_FileData.m_pData) {
          m_Session.OpenQuickViewBuffer(m_FileData, m_Format);
        } else {
          m_Session.OpenQuickViewFile(FilePath(), m_Format);
        }
      }
      m_Step = kSession;
      return true;
    case kSession:
      if (!OpenWhole()) return Fail(434);
      m_Step = m_ThumbnailPath.empty() ? kSourceSize : kCrop;
      return true;
    case kSourceSize: {
      // A quarter turn swaps the sides: a 640 x 480 file with a rotation of 90 counts as 480 x
      // 640. The ratio and the crop are worked out on the picture as it will be seen.
      const bool turned = m_Rotation == 90 || m_Rotation == 270;
      m_CacheRequest.m_SourceWidth = turned ? m_Session.m_Height : m_Session.m_Width;
      m_CacheRequest.m_SourceHeight = turned ? m_Session.m_Width : m_Session.m_Height;
      // A zero side must stop here, because CropToStandardRatio divides by the height.
      if (m_CacheRequest.m_SourceWidth == 0 || m_CacheRequest.m_SourceHeight == 0) return Fail(473);
      m_Step = kRotation;
      return true;
    }
    case kRotation:
      if (m_Rotation != 0) {
        // A kit that can't rotate only leaves a log line, and the decode goes on. The rotation is
        // set before the crop, whose rectangle is in turned coordinates.
        if (m_Session.EnableRotation()) {
          m_Session.SetRotation(m_Rotation);
        } else {
          PhotoLog(u"elog %s %d", m_Source, 498);
        }
      }
      m_Step = kCrop;
      return true;
    case kCrop:
      CropToStandardRatio();
      m_Step = kOutput;
      return true;
    case kOutput:
      // The size must be settled before PrepareOutput, which makes the output ready for it.
      ChooseOutputSize();
      if (!PrepareOutput()) return Fail(821, "no memory for its thumbnail");
      m_Step = kRenderStart;
      return true;
    case kRenderStart:
    case kRender:
    case kRenderEnd:
    case kStore:
      return StepRender(m_RunToEnd, m_RunToEnd ? 847 : 860, 160);
    case kAfterStore:  // the white border round a thumbnail
      // Drawn after the store step, on the output alone. The test does not look at m_UsedCache, so
      // a thumbnail from the cache gets its border here too.
      if (!m_FullImage && m_ThumbnailPath.empty()) {
        ImageProvider::DrawWhiteBorder(m_CacheRequest.m_Output.m_pData, m_CacheRequest.m_OutputWidth,
                                       m_CacheRequest.m_OutputHeight);
      }
      return Succeed();
    default:
      return Fail(913, "its decode lost its way");
  }
}

void QTask_ImageDecode::Failed() {
  const std::u16string& name = FilePath();
  PhotoLog(u"Can not show %s: %hs", name.c_str(), m_Problem.c_str());
  ProblemTally::Note(ProblemTally::kAlbumPictureNotShown, name + u" (" + platform::Utf8ToUtf16(m_Problem) + u")");
}

// Reads at most 4096 bytes a step, or all that is left when run to the end: a 10000-byte file
// takes steps of 4096, 4096 and 1808. A short read counts as a failure; the partial buffer is
// dropped, so that the later steps open the file by path and never decode half a file.
void QTask_ImageDecode::ReadMore() {
  const uint32_t left = m_FileSize - m_ReadOffset;
  const uint32_t ask = m_RunToEnd ? left : std::min(left, kReadBlock);
  uint32_t done = 0;
  if (!m_hFile->Read(m_FileData.m_pData + m_ReadOffset, ask, &done) || done < ask) {
    PhotoLog(u"elog %s %d", m_Source, 183);
    m_FileData.Release();
    m_Step = kClose;
    return;
  }
  m_ReadOffset += done;
  if (m_ReadOffset == m_FileSize) m_Step = kClose;
}

// Turns the Exif orientation into degrees: 3 is 180, 6 is 90 and 8 is 270. The mirrored
// orientations 2, 4, 5 and 7 are not mirrored back and are shown unturned, like 1.
void QTask_ImageDecode::ReadOrientation() {
  int orientation = 1;
  const caps::KitResult result = m_FileData.m_pData
                                     ? caps::ReadExifOrientation(m_FileData.m_pData, m_FileData.m_Size, &orientation)
                                     : caps::ReadExifOrientation(FilePath(), &orientation);
  // On failure the value is forced back to 1, whatever the call may have left in it.
  if (result != caps::CERR_OK) orientation = 1;
  switch (orientation) {
    case 3: m_Rotation = 180; break;
    case 6: m_Rotation = 90; break;
    case 8: m_Rotation = 270; break;
    default: m_Rotation = 0; break;
  }
}

bool QTask_ImageDecode::OpenWhole() {
  // Skipped when the quick view has already opened the picture. Success is judged by whether the
  // session has a kit; a refused render option is only logged.
  if (!m_Session.Kit()) {
    if (m_FileData.m_pData) {
      m_Session.OpenBuffer(m_FileData, m_Format);
    } else {
      m_Session.OpenFile(FilePath(), m_Format);
    }
  }
  if (!m_Session.Kit()) return false;
  const caps::KitResult option = m_Session.Kit()->SetRenderOption(0);
  if (option != caps::CERR_OK) PhotoLog(u"elog %d %s %d", static_cast<int>(option), u".\\caps\\Session", 567);
  return true;
}

// Finds the target ratio and the centred rectangle that gives it. On a 5:3 panel, 1600 x 1000
// (1.6) has the target 4:3, so 1333 x 1000 is kept from x = 133.
void QTask_ImageDecode::CropToStandardRatio() {
  const int w = m_CacheRequest.m_SourceWidth;
  const int h = m_CacheRequest.m_SourceHeight;
  const float r = static_cast<float>(w) / static_cast<float>(h);
  m_Ratio = m_TargetRatio = r;
  m_Crop = {};
  const float b = RatioB(), ib = RatioInverseB();
  // An exact match is kept whole and leaves m_Crop all zero: 1600 x 1200 equals 4:3 exactly.
  if (r == kRatioA || r == b || r == kFourThirds || r == kThreeQuarters || r == ib || r == kRatioInverseA) return;
  bool cutWidth;
  // The tests run from the widest ratio to the narrowest, so their order matters. The width is cut
  // when the target is narrower than the picture and the height when it is wider: 1200 x 1000
  // (1.2) goes up to 4:3 and loses height, 1000 x 1200 goes down to 3:4 and keeps 900 x 1200 from
  // x = 50.
  if (r > kRatioA) {
    m_TargetRatio = kRatioA, cutWidth = true;
  } else if (r > b) {
    m_TargetRatio = b, cutWidth = true;
  } else if (r > kFourThirds) {
    m_TargetRatio = kFourThirds, cutWidth = true;
  } else if (r >= 1.0f) {
    m_TargetRatio = kFourThirds, cutWidth = false;
  } else if (r > kThreeQuarters) {
    m_TargetRatio = kThreeQuarters, cutWidth = true;
  } else if (r > ib) {
    m_TargetRatio = kThreeQuarters, cutWidth = false;
  } else if (r > kRatioInverseA) {
    m_TargetRatio = ib, cutWidth = false;
  } else {
    m_TargetRatio = kRatioInverseA, cutWidth = false;
  }
  // The cut side is worked out in double precision from the single-precision target, then truncated.
  if (cutWidth) {
    m_Crop.width = static_cast<int>(static_cast<double>(h) * m_TargetRatio);
    m_Crop.height = h;
    m_Crop.x = (w - m_Crop.width) / 2;
  } else {
    m_Crop.width = w;
    m_Crop.height = static_cast<int>(static_cast<double>(w) / m_TargetRatio);
    m_Crop.y = (h - m_Crop.height) / 2;
  }
  // The ratios and m_Crop are set even when the kit is not told to crop, because ChooseOutputSize
  // still reads the target ratio for a full image.
  if (m_UsedCache || !m_ThumbnailPath.empty() || m_FullImage) return;
  if (m_Session.Kit()->SetCrop(m_Crop.x, m_Crop.y, m_Crop.width, m_Crop.height) != caps::CERR_OK) {
    PhotoLog(u"elog %s %d", u".\\caps\\Session", 645);
    PhotoLog(u"elog %s %d", m_Source, 695);
  }
}

void QTask_ImageDecode::ChooseOutputSize() {
  CacheRequest& r = m_CacheRequest;
  if (m_UsedCache) return;  // the cached entry's output size, checked to fit when fetched
  if (!m_ThumbnailPath.empty()) {
    // A prepared thumbnail keeps its own size, scaled down within 512 x 256 (or 256 x 512 when
    // upright) when it would not fit a pool buffer.
    int w = m_Session.m_Width, h = m_Session.m_Height;
    // Two bytes a pixel, rounded up to a multiple of four: a width of 3 gives 8 bytes. The 64-bit
    // arithmetic keeps a large picture's total from wrapping below the limit.
    const uint64_t stride = (uint64_t(w) * 2 + 3) & ~uint64_t{3};
    if (stride * uint64_t(h) > kMaxOutputBytes) {
      const double maxW = w >= h ? 512 : 256, maxH = w >= h ? 256 : 512;
      const double scale = std::min(maxW / w, maxH / h);
      w = std::max(1, static_cast<int>(w * scale));
      // Without the floor of 1, a long thin picture would lose a side: at 20000 x 10 the scaled
      // height is 0.256, which truncates to 0.
      h = std::max(1, static_cast<int>(h * scale));
    }
    r.m_OutputWidth = w;
    r.m_OutputHeight = h;
    return;
  }
  int w = 256, h = 256;
  // One hexadecimal digit of the setting stands for each ratio, the two narrowest sharing one, and
  // a digit of 1 asks for 512 on the long side. With 0x00110000, kRatioA and 4:3 give 512 x 256
  // and the other ratios 256 x 256.
  const uint32_t v = ImageProvider::GetTextureResolutions();
  const float t = m_TargetRatio;
  if (v == 0) {
    // With no setting the picture's own ratio counts, not the target: 2.0 or wider gives 256 x
    // 128, below 0.5 gives 128 x 256, and the rest are square.
    if (m_Ratio >= 2.0f) {
      h = 128;
    } else if (m_Ratio < 0.5f) {
      w = 128;
    }
  } else if (t == kRatioA) {
    if ((v & 0x00F00000) == 0x00100000) {
      w = 512;
    } else {
      h = 128;
    }
  } else if (t == RatioB()) {
    if ((v & 0x0F000000) == 0x01000000) w = 512;
  } else if (t == kFourThirds) {
    if ((v & 0x000F0000) == 0x00010000) w = 512;
  } else if (t == kThreeQuarters) {
    if ((v & 0x0000F000) == 0x00001000) h = 512;
  } else if (t == RatioInverseB() || t == kRatioInverseA) {
    if ((v & 0x00000F00) == 0x00000100) h = 512;
  }
  r.m_OutputWidth = w;
  r.m_OutputHeight = h;
}
