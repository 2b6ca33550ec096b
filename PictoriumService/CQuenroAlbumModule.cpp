// CQuenroAlbumModule.cpp - the media list: reading the indexer's file, the kinds of media, the
// synchronous picture loader and the item source.
#include "CQuenroAlbumModule.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "BitmapFile.h"
#include "Buffer.h"
#include "CacheRequest.h"
#include "PhotoLog.h"
#include "Session.h"
#include "TextFileReader.h"
#include "caps/KitPictureFile.h"
#include "caps/KitResult.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// Keeps a list of media items read from a text file and turns single pictures and videos into
// thumbnail bitmap files. ReadMediaList fills m_Items, and the item getters answer from it by
// index. GetImageBitmap and GetVideoThumbnailBitmap share one path: open a session on a ready-made
// thumbnail or else the source, render it to 5-6-5 pixels, store fresh results in the shared cache
// and wrap the pixels in a bitmap file. Both write the source size to the same two members, so it
// must be read before the next load.
constexpr char16_t kAlbumKey[] = u"Software\\Quenro\\QuenroAlbum";
constexpr char16_t kSource[] = u".\\QuenroAlbumModule";
// A cached entry's output size comes from a file other processes write: larger ones are no entry.
constexpr int kLargestCachedSide = 512;
// The side of a video's thumbnail.
constexpr int kThumbnailSide = 256;

// Deletes the grabber's bitmap on every way out.
struct HeldBitmap {
  platform::gdi::Object handle = nullptr;
  ~HeldBitmap() { DeleteBitmapHandle(handle); }
};

// Copies the bit pattern unchanged. PlanCrop and ChooseOutputSize compare ratios with ==, so the
// constants must be exact to the last bit.
float FromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The standard ratios as their single-precision values.
const float k44To15 = FromBits(0x403BBBBC);
const float k5To3 = FromBits(0x3FD55555);
const float k4To3 = FromBits(0x3FAAAAAB);
const float k3To4 = FromBits(0x3F400000);
const float k20To33 = FromBits(0x3F1B26CA);

// Whether Exif thumbnails may stand in for pictures: "rezor_no_exif_thumb" is not 1, read once.
bool ExifThumbnailsAllowed() {
  // A function-local static is set at the first call, so a later change of the registry value has
  // no effect until the process starts again.
  static const bool allowed =
      platform::registry::ReadDword(platform::registry::kLocalMachine, kAlbumKey, u"rezor_no_exif_thumb") != 1u;
  return allowed;
}

// The turn the file's Exif orientation asks for, in degrees.
int ExifRotation(std::u16string_view path) {
  int orientation = 1;
  if (caps::ReadExifOrientation(path, &orientation) != caps::CERR_OK) return 0;
  // The mirrored orientations 2, 4, 5 and 7 fall to the default and are drawn without a turn.
  switch (orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    default: return 0;
  }
}

// Returns false so that a loader can log and leave in one statement. Where the result is ignored,
// the call only logs and the load goes on.
bool LoadFailed(const std::u16string& path, int line) {
  PhotoLog(u"elog %s %s %d", path.c_str(), kSource, line);
  return false;
}

void SetPhotoRezorOn(uint32_t on) {
  platform::registry::WriteDword(platform::registry::kLocalMachine, kAlbumKey, u"photo_rezor_on", on);
}

// The fields of a line split at ':', consecutive separators counting as one.
std::vector<std::u16string_view> Tokens(std::u16string_view line) {
  // The views point into the caller's line and are good only as long as it is. An empty field
  // leaves no token, so later ones move up: "a::5" gives "a" and "5".
  std::vector<std::u16string_view> tokens;
  size_t start = 0;
  while (start < line.size()) {
    const size_t colon = line.find(u':', start);
    const size_t end = colon == std::u16string_view::npos ? line.size() : colon;
    if (end > start) tokens.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

// The leading decimal number of a field (after spaces and a sign), 0 when there is none; a number
// beyond the 32-bit range stops at its edge.
int32_t Decimal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  int64_t value = 0;
  // Stopping at 2147483648, one above INT32_MAX, keeps the product far inside 64 bits and still
  // lets a negative number reach INT32_MIN. "99999999999" ends as 2147483647, and with a minus
  // sign as -2147483648.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t(INT32_MAX) + 1);
  value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
  return static_cast<int32_t>(value);
}

// Walks a GIF's blocks and counts its frames, up to two; data that ends early ends the walk.
class GifWalk {
 public:
  GifWalk(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  int Frames() {
    // The signature takes 6 bytes and the screen descriptor 7; the descriptor's packed byte is at
    // offset 10.
    if (m_size < 13 || (std::memcmp(m_data, "GIF87a", 6) != 0 && std::memcmp(m_data, "GIF89a", 6) != 0)) return 0;
    m_pos = 13;
    if (!SkipColourTable(m_data[10])) return 0;
    int frames = 0;
    // Two frames already answer whether the GIF is animated, so the rest of the data is not
    // walked.
    while (frames < 2 && m_pos < m_size) {
      const uint8_t block = m_data[m_pos++];
      if (block == ';') break;
      if (block == '!') {
        if (m_pos >= m_size) break;
        const uint8_t label = m_data[m_pos++];
        // A graphic control extension goes with the next frame; it holds exactly four bytes.
        if (label == 0xF9 && (m_pos >= m_size || m_data[m_pos] != 4)) break;
        if (!SkipSubBlocks()) break;
      } else if (block == ',') {
        // Nine bytes follow the comma: four 16-bit values for position and size, then the packed
        // byte at offset 8.
        if (m_size - m_pos < 9) break;
        const uint8_t packed = m_data[m_pos + 8];
        m_pos += 9;
        // Counted before the frame's data is walked, so a frame whose data is cut short still
        // counts.
        ++frames;
        if (frames == 2) break;
        if (!SkipColourTable(packed) || m_pos >= m_size) break;
        ++m_pos;  // the code size
        if (!SkipSubBlocks()) break;
      } else {
        break;  // no block of a GIF
      }
    }
    return frames;
  }

 private:
  // A colour table follows when the packed byte's top bit is set: 3 x 2^(n + 1) bytes.
  bool SkipColourTable(uint8_t packed) {
    if (!(packed & 0x80)) return true;
    // For a packed byte of 0xF7 the low three bits are 7, so 3 << 8 = 768 bytes are skipped, which
    // is 256 colours of three bytes.
    return Skip(size_t(3) << ((packed & 7) + 1));
  }
  // Data sub-blocks up to and with the one of length 0.
  bool SkipSubBlocks() {
    while (m_pos < m_size) {
      const uint8_t length = m_data[m_pos++];
      if (length == 0) return true;
      if (!Skip(length)) return false;
    }
    return false;
  }
  bool Skip(size_t count) {
    // m_pos never passes m_size, so this subtraction can't wrap, whereas m_pos + count might.
    if (m_size - m_pos < count) return false;
    m_pos += count;
    return true;
  }

  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

}  // namespace

CQuenroAlbumModule::CQuenroAlbumModule() {
  PhotoLog(u"CQuenroAlbumModule::CQuenroAlbumModule");
  m_hMutex = std::make_unique<platform::NamedMutex>(kMutexName);
  SetPhotoRezorOn(1);
}

CQuenroAlbumModule::~CQuenroAlbumModule() {
  SetPhotoRezorOn(0);
  m_Items.Clear();
  m_hMutex.reset();
  PhotoLog(u"CQuenroAlbumModule::~CQuenroAlbumModule");
}

bool CQuenroAlbumModule::ReadMediaList() {
  // This lock keeps the threads of this process apart; the named mutex does so between processes.
  std::lock_guard<std::mutex> guard(m_ListLock);
  if (!m_hMutex || !platform::files::Exists(kMediaListPath)) return false;
  // Without a valid named mutex the list is read without waiting, and there is nothing to unlock
  // afterwards.
  const bool waits = m_hMutex->Valid();
  if (waits) {
    // Abandoned means that the last owner ended without unlocking. This thread then owns the mutex
    // just as with Acquired, so it reads on and must unlock.
    const platform::WaitResult locked = m_hMutex->Lock(kMutexWaitMs);
    if (locked != platform::WaitResult::Acquired && locked != platform::WaitResult::Abandoned) return false;
  }
  TextFileReader reader;
  const bool opened = reader.Open(kMediaListPath);
  // The old items are cleared only inside ReadItems, so a failed wait or open leaves the earlier
  // list in place.
  if (opened) ReadItems(reader);
  if (waits) m_hMutex->Unlock();
  return opened;
}

void CQuenroAlbumModule::ReadItems(TextFileReader& reader) {
  m_Items.Clear();
  // The member starts as true, so HasPicture says yes until a list has been read. From here on it
  // takes a stored item of kind kMediaPicture; GIFs and videos don't set it.
  m_HasPicture = false;
  char16_t line[TextFileReader::kLineCapacity];
  // The limit applies to stored items, so skipped lines don't use it up.
  while (m_Items.Count() < kMaximumItems && reader.ReadLine(line) > 0) {
    const std::vector<std::u16string_view> fields = Tokens(line);
    if (fields.empty()) continue;
    const std::u16string path(fields[0]);
    // Field 0 is the path, 1 and 2 are numbers and 3 is the thumbnail. A missing field becomes an
    // empty text or 0, which GetItemThumbnailInfo later takes as no thumbnail.
    const std::u16string thumbnail(fields.size() > 3 ? fields[3] : std::u16string_view());
    if (path.size() >= MediaItem::kPathCapacity || thumbnail.size() >= MediaItem::kPathCapacity) {
      PhotoLog(u"Media list: skipped a line whose path is longer than %d characters", MediaItem::kPathCapacity - 1);
      continue;
    }
    const uint32_t type = GetFileType(path);
    // The file is opened only for a GIF, as && stops early for other kinds. A GIF of one frame is
    // stored as not playable.
    const uint8_t playable = type == kMediaVideo || (type == kMediaGif && IsAnimatedGif(path)) ? 1 : 0;
    if (!m_Items.Add(path.c_str(), thumbnail.c_str(), fields.size() > 1 ? Decimal(fields[1]) : 0,
                     fields.size() > 2 ? Decimal(fields[2]) : 0, type, playable))
      break;
    if (type == kMediaPicture) m_HasPicture = true;
  }
}

uint32_t CQuenroAlbumModule::GetFileType(std::u16string_view path) {
  constexpr size_t kLongestExtension = 5;
  // The last dot is sought in the whole path. In "My.Album\photo" the text after it is
  // "Album\photo", which is too long for an extension, so the item counts as a picture.
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return kMediaPicture;
  const std::u16string_view extension = path.substr(dot + 1);
  if (extension.size() > kLongestExtension) return kMediaPicture;
  for (const char16_t* video : {u"avi", u"3gp", u"mp4", u"m4v", u"skm", u"wmv", u"3g2"})
    if (platform::EqualsNoCase(extension, video)) return kMediaVideo;
  return platform::EqualsNoCase(extension, u"gif") ? kMediaGif : kMediaPicture;
}

bool CQuenroAlbumModule::IsAnimatedGif(std::u16string_view path) {
  auto file = platform::files::File::Open(path, platform::files::kRead, platform::files::kOpenExisting);
  if (!file) return false;
  // The limit is applied to the 64-bit size before the cast, so a huge file can't be cut to a
  // wrong small number.
  std::vector<uint8_t> data(static_cast<size_t>(std::min<uint64_t>(file->Size(), kGifReadLimit)));
  uint32_t done = 0;
  if (data.empty() || !file->Read(data.data(), static_cast<uint32_t>(data.size()), &done)) return false;
  // Only the bytes really read are walked, so a short read can't make the walk see the unread rest
  // of the vector.
  return GifWalk(data.data(), done).Frames() >= 2;
}

unsigned CQuenroAlbumModule::GetItemCount() { return static_cast<unsigned>(m_Items.Count()); }

bool CQuenroAlbumModule::GetItemFileInfo(unsigned index, char16_t* path, int* type) {
  MediaItem* item = nullptr;
  // The check comes before the cast, which could otherwise turn a large index into a negative one.
  if (index > INT_MAX || !m_Items.Get(static_cast<int>(index), &item)) return false;
  // The whole fixed array is copied, however short the path is, so the caller's buffer must have
  // room for all of it. A null pointer means that the caller doesn't want that value.
  if (path) std::memcpy(path, item->path, sizeof item->path);
  if (type) *type = static_cast<int>(item->type);
  return true;
}

bool CQuenroAlbumModule::GetItemThumbnailInfo(unsigned index, char16_t* path, int* width, int* height) {
  MediaItem* item = nullptr;
  if (index > INT_MAX || !m_Items.Get(static_cast<int>(index), &item)) return false;
  if (item->text[0] == u'\0' || item->width == 0 || item->height == 0) return false;
  if (path) std::memcpy(path, item->text, sizeof item->text);
  if (width) *width = item->width;
  if (height) *height = item->height;
  return true;
}

CQuenroAlbumModule::CropPlan CQuenroAlbumModule::PlanCrop(int width, int height) {
  CropPlan plan;
  plan.width = width;
  plan.height = height;
  // The height must not be 0; GetImageBitmap turns away empty sizes before it calls this.
  const float r = static_cast<float>(width) / static_cast<float>(height);
  plan.target = r;
  // Division in single precision rounds just as the constants do: 1024 x 768 gives k4To3 exactly
  // and is kept whole.
  if (r == k44To15 || r == k5To3 || r == k4To3 || r == k3To4 || r == k20To33) return plan;
  bool cutWidth;
  // The cascade picks one standard ratio and the side to cut. Cutting the width lowers the ratio
  // to the target, cutting the height raises it, so the kept part never exceeds the picture.
  if (r > k44To15) {
    plan.target = k44To15, cutWidth = true;
  } else if (r > k5To3) {
    plan.target = k5To3, cutWidth = true;
  } else if (r > k4To3) {
    plan.target = k4To3, cutWidth = true;
  } else if (r >= 1.0f) {
    // Ratios from 1 up to 4:3 lose height. A square of 1000 x 1000 keeps 1000 x 750, with y = 125.
    plan.target = k4To3, cutWidth = false;
  } else if (r > k3To4) {
    plan.target = k3To4, cutWidth = true;
  } else if (r > k20To33) {
    // Here 3:4 lies above the picture's ratio, so height goes: 1200 x 1800 keeps 1200 x 1600, with
    // y = 100.
    plan.target = k3To4, cutWidth = false;
  } else {
    plan.target = k20To33, cutWidth = false;
  }
  // In single precision, as the ratios are, then truncated.
  if (cutWidth) {
    // 1920 x 1080 is about 1.78, so it is cut to 5:3: the width becomes 1800 and x is 60. For 3000
    // x 2000 the target is 4:3, and 2666.67 is truncated to 2666, with x = 167.
    plan.width = static_cast<int>(static_cast<float>(height) * plan.target);
    plan.x = (width - plan.width) / 2;
  } else {
    plan.height = static_cast<int>(static_cast<float>(width) / plan.target);
    plan.y = (height - plan.height) / 2;
  }
  return plan;
}

void CQuenroAlbumModule::ChooseOutputSize(float target, float r, int* width, int* height) {
  int w = 256, h = 256;
  // Each target ratio has its own hex digit in the setting, and a digit of 1 doubles one side to
  // 512. With 0x00010000 a 4:3 picture gets 512 x 256, while 5:3 stays at 256 x 256 and 44:15 gets
  // 256 x 128. The == tests work because PlanCrop hands on the constants themselves.
  const uint32_t v = ImageProvider::GetTextureResolutions();
  if (v == 0) {
    // With no setting the picture's own ratio decides, not the target: from 2.0 up it gets 256 x
    // 128, below 0.5 it gets 128 x 256.
    if (r >= 2.0f) {
      h = 128;
    } else if (r < 0.5f) {
      w = 128;
    }
  } else if (target == k44To15) {
    if ((v & 0x00F00000) == 0x00100000) {
      w = 512;
    } else {
      h = 128;
    }
  } else if (target == k5To3) {
    if ((v & 0x0F000000) == 0x01000000) w = 512;
  } else if (target == k4To3) {
    if ((v & 0x000F0000) == 0x00010000) w = 512;
  } else if (target == k3To4) {
    if ((v & 0x0000F000) == 0x00001000) h = 512;
  } else if (target == k20To33) {
    if ((v & 0x00000F00) == 0x00000100) h = 512;
  }
  *width = w;
  *height = h;
}

bool CQuenroAlbumModule::GetImageBitmap(std::u16string_view path, uint8_t** bitmap, uint32_t* size) {
  *bitmap = nullptr;
  *size = 0;
  const std::u16string file(path);
  const uint32_t start = platform::TickCount();
  PhotoLog(u"GIB %s", file.c_str());
  // Cleared first, so that a load failing before its source is open doesn't leave the size of the
  // picture before.
  m_LastSourceWidth = m_LastSourceHeight = 0;

  // The picture's memory and the cache's outlive the session opened on them.
  Buffer data;
  CacheRequest request;
  Session session;
  int format = 0;
  if (!session.GetFileFormat(file, &format)) return LoadFailed(file, 670);
  const int rotation = ExifRotation(file);
  if (format == caps::kFormatJpeg && !session.OpenQuickViewFile(file, format) && ExifThumbnailsAllowed())
    session.OpenExifThumbnail(file);

  uint32_t fileTime[2] = {0, 0};
  bool fromCache = false;
  // No kit means that neither the quick-view data nor the Exif thumbnail was opened. Only then is
  // the cache asked, and only then is the file time needed.
  if (!session.Kit()) {
    // If the file's information can't be read, both halves stay 0. The same pair is used for the
    // lookup here and for the save below.
    if (const auto info = platform::files::GetFileInfo(file)) {
      fileTime[0] = static_cast<uint32_t>(info->lastWriteTime);
      fileTime[1] = static_cast<uint32_t>(info->lastWriteTime >> 32);
    }
    ShareImageCacher* cacher = ImageCacher();
    request.m_Quality = 0;
    request.m_Width = request.m_Height = 128;
    if (cacher->GetImageCache(file, fileTime[0], fileTime[1], &request) && request.m_pCached &&
        request.m_OutputWidth > 0 && request.m_OutputWidth <= kLargestCachedSide && request.m_OutputHeight > 0 &&
        request.m_OutputHeight <= kLargestCachedSide) {
      Buffer cached;
      cached.m_pData = request.m_pCached->data;
      cached.m_Size = request.m_pCached->size;
      // This Buffer only borrows the JPEG's memory. The request owns it through m_pCached and
      // frees it in its destructor, which runs after the session's because the request is declared
      // first.
      cached.m_OutsideOwned = true;
      fromCache = session.OpenBuffer(cached, caps::kFormatJpeg);
    }
    if (fromCache)
      PhotoLog(u"GIB Use Cache %d,%d %d,%d", request.m_SourceWidth, request.m_SourceHeight, request.m_OutputWidth,
               request.m_OutputHeight);
  }
  // Still no kit, so the picture itself must be decoded. It is loaded into memory first; if that
  // or opening the memory fails, the session opens the file directly, and only when this fails too
  // is the load given up.
  const bool fromFile = !session.Kit();
  if (fromFile && !(data.LoadFile(file) && session.OpenBuffer(data, format)) && !session.OpenFile(file, format))
    return LoadFailed(file, 752);

  const caps::KitResult option = session.Kit()->SetRenderOption(0);
  if (option != caps::CERR_OK) PhotoLog(u"elog %d %s %d", static_cast<int>(option), u".\\caps\\Session", 567);
  // A quarter turn swaps the sides: a 4000 x 3000 file with orientation 6 counts as 3000 x 4000. A
  // cache entry brings the source size it was stored with, already turned, since the session would
  // give only the thumbnail's size.
  const bool turned = rotation == 90 || rotation == 270;
  m_LastSourceWidth = fromCache ? request.m_SourceWidth : turned ? session.m_Height : session.m_Width;
  m_LastSourceHeight = fromCache ? request.m_SourceHeight : turned ? session.m_Width : session.m_Height;
  // Must come before the division below.
  if (m_LastSourceWidth == 0 || m_LastSourceHeight == 0) return LoadFailed(file, 787);

  CropPlan plan;
  plan.target = static_cast<float>(m_LastSourceWidth) / static_cast<float>(m_LastSourceHeight);
  const float r = plan.target;
  int outputWidth = request.m_OutputWidth, outputHeight = request.m_OutputHeight;
  // A cached thumbnail was turned, cropped and scaled before it was stored. Doing any of it again
  // would spoil the picture, so it keeps its stored output size.
  if (!fromCache) {
    const caps::KitResult second = session.Kit()->SetSecondOption(0);
    if (second != caps::CERR_OK) PhotoLog(u"elog %d %s %d", static_cast<int>(second), u".\\caps\\Session", 579);
    // A failed turn is only logged, and the load goes on. The rotation is set before the crop
    // because PlanCrop works on the turned size.
    if (rotation != 0 && !(session.EnableRotation() && session.SetRotation(rotation))) LoadFailed(file, 812);
    plan = PlanCrop(m_LastSourceWidth, m_LastSourceHeight);
    if ((plan.width != m_LastSourceWidth || plan.height != m_LastSourceHeight) &&
        session.Kit()->SetCrop(plan.x, plan.y, plan.width, plan.height) != caps::CERR_OK) {
      PhotoLog(u"elog %s %d", u".\\caps\\Session", 645);
      LoadFailed(file, 919);
    }
    // Gets both the target and the picture's own ratio r, as the choice without a setting depends
    // on r.
    ChooseOutputSize(plan.target, r, &outputWidth, &outputHeight);
  }

  // The pixels are rendered straight into the request, so SaveImageCache finds them there without
  // a copy.
  Buffer& output = request.m_Output;
  if (!output.Create(outputWidth, outputHeight)) return LoadFailed(file, 1000);
  caps::KitPicture target;
  target.buffer = output.Kit();
  target.width = outputWidth;
  target.height = outputHeight;
  target.stride = output.m_Stride;
  target.format = caps::kColourRgb565Target;
  if (!session.Render(target, nullptr)) return LoadFailed(file, 1013);
  session.Close();
  const uint32_t rendered = platform::TickCount();

  // Only a full decode is stored. A cached picture is there already, and pictures made from
  // quick-view data or an Exif thumbnail are left out.
  if (fromFile) {
    // The lookup used 128 x 128 and may have changed other fields, so the quality and the sizes
    // are all written anew before the save.
    request.m_Quality = 0;
    request.m_Width = request.m_Height = 512;
    request.m_SourceWidth = m_LastSourceWidth;
    request.m_SourceHeight = m_LastSourceHeight;
    request.m_OutputWidth = outputWidth;
    request.m_OutputHeight = outputHeight;
    ImageCacher()->SaveImageCache(file, fileTime[0], fileTime[1], &request);
  }
  // Drawn after the save, so the cached copy has no border. That is why a picture from the cache
  // must pass through here too.
  ImageProvider::DrawWhiteBorder(output.m_pData, outputWidth, outputHeight);
  if (!MakeBitmapFile(outputWidth, outputHeight, output.m_pData, bitmap, size)) return LoadFailed(file, 1043);
  PhotoLog(u"GIB %u %u", rendered - start, platform::TickCount() - rendered);
  return true;
}

bool CQuenroAlbumModule::MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap,
                                        uint32_t* size) {
  return WriteBitmapFile(width, height, pixels, 0, kSource, 1105, bitmap, size);
}

// Video thumbnails.

ShareImageCacher* CQuenroAlbumModule::ImageCacher() {
  // Both loaders get the cacher here, so they work with the same object.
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
  // The time is taken only from a video that can be opened; otherwise it stays 0 for both the
  // lookup and the save.
  if (platform::files::File::Open(path, platform::files::kRead, platform::files::kOpenExisting)) {
    if (const auto info = platform::files::GetFileInfo(path)) time = info->lastWriteTime;
  }
  const uint32_t timeLow = static_cast<uint32_t>(time), timeHigh = static_cast<uint32_t>(time >> 32);

  ShareImageCacher* cacher = ImageCacher();
  CacheRequest request;
  request.m_Quality = 0;
  request.m_Width = request.m_Height = 128;
  Session session;
  bool fromCache = false;
  // Unlike in GetImageBitmap, the entry's output size needs no limit: it is only logged, and the
  // render below has a fixed size.
  if (cacher->GetImageCache(path, timeLow, timeHigh, &request) && request.m_pCached) {
    Buffer cached;
    cached.m_pData = request.m_pCached->data;
    cached.m_Size = request.m_pCached->size;
    cached.m_OutsideOwned = true;
    fromCache = session.OpenBuffer(cached, caps::kFormatJpeg);
  }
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
    // Success from the grabber is not enough: it may still leave no bitmap, and the steps below
    // need one.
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
    // The size comes from the bitmap itself, not from the width and height passed to the grabber.
    sourceWidth = description.width;
    sourceHeight = description.height;
    described = DescribeBitmapPixels(description, &pixels);
  }
  m_LastSourceWidth = sourceWidth;
  m_LastSourceHeight = sourceHeight;
  if (sourceWidth == 0 || sourceHeight == 0) {
    PhotoLog(u"elog %s %s %d", path, kSource, 556);
    return false;
  }
  // A bitmap whose pixels could not be described is turned away here, after the size check. A
  // cached JPEG is already open in the session and skips this step.
  if (!fromCache && (!described || !session.OpenRaw(pixels))) {
    PhotoLog(u"elog %s %s %d", path, kSource, 578);
    return false;
  }

  Buffer& output = request.m_Output;
  // The request has been through a cache lookup, so its output is emptied before new memory is
  // made for it.
  output.Release();
  if (!output.Create(kThumbnailSide, kThumbnailSide)) {
    PhotoLog(u"elog %s %s %d", path, kSource, 589);
    return false;
  }
  caps::KitPicture target;
  target.buffer = output.Kit();
  // Both sides are fixed and no crop is set, so the ratio of the video plays no part in the output
  // size.
  target.width = target.height = kThumbnailSide;
  target.stride = output.m_Stride;
  target.format = caps::kColourRgb565Target;
  if (!session.Render(target, nullptr)) {
    PhotoLog(u"elog %s %s %d", path, kSource, 602);
    return false;
  }
  session.Close();
  // Only a newly grabbed thumbnail is stored; one from the cache is there already.
  if (!fromCache) {
    request.m_Quality = 0;
    request.m_Width = request.m_Height = 512;
    request.m_SourceWidth = sourceWidth;
    request.m_SourceHeight = sourceHeight;
    request.m_OutputWidth = request.m_OutputHeight = kThumbnailSide;
    cacher->SaveImageCache(path, timeLow, timeHigh, &request);
  }
  // No border is drawn on a video's thumbnail, so the file holds the same pixels that were
  // rendered.
  if (!MakeBitmapFile(kThumbnailSide, kThumbnailSide, output.m_pData, bitmap, size)) {
    PhotoLog(u"elog %s %s %d", path, kSource, 630);
    return false;
  }
  PhotoLog(u"GVT %u", platform::TickCount() - start);
  return true;
}
