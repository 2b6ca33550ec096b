// CQuenroAlbumModule.cpp - the media list: reading the indexer's file, the kinds of media and the
// item source.
#include "CQuenroAlbumModule.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "PhotoLog.h"
#include "TextFileReader.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

constexpr char16_t kAlbumKey[] = u"Software\\Quenro\\QuenroAlbum";

void SetPhotoRezorOn(uint32_t on) {
  platform::registry::WriteDword(platform::registry::kLocalMachine, kAlbumKey, u"photo_rezor_on", on);
}

// The fields of a line split at ':', consecutive separators counting as one.
std::vector<std::u16string_view> Tokens(std::u16string_view line) {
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
    if (m_size < 13 || (std::memcmp(m_data, "GIF87a", 6) != 0 && std::memcmp(m_data, "GIF89a", 6) != 0)) return 0;
    m_pos = 13;
    if (!SkipColourTable(m_data[10])) return 0;
    int frames = 0;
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
        if (m_size - m_pos < 9) break;
        const uint8_t packed = m_data[m_pos + 8];
        m_pos += 9;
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
  std::lock_guard<std::mutex> guard(m_ListLock);
  if (!m_hMutex || !platform::files::Exists(kMediaListPath)) return false;
  const bool waits = m_hMutex->Valid();
  if (waits) {
    const platform::WaitResult locked = m_hMutex->Lock(kMutexWaitMs);
    if (locked != platform::WaitResult::Acquired && locked != platform::WaitResult::Abandoned) return false;
  }
  TextFileReader reader;
  const bool opened = reader.Open(kMediaListPath);
  if (opened) ReadItems(reader);
  if (waits) m_hMutex->Unlock();
  return opened;
}

void CQuenroAlbumModule::ReadItems(TextFileReader& reader) {
  m_Items.Clear();
  m_HasPicture = false;
  char16_t line[TextFileReader::kLineCapacity];
  while (m_Items.Count() < kMaximumItems && reader.ReadLine(line) > 0) {
    const std::vector<std::u16string_view> fields = Tokens(line);
    if (fields.empty()) continue;
    const std::u16string path(fields[0]);
    const std::u16string thumbnail(fields.size() > 3 ? fields[3] : std::u16string_view());
    if (path.size() >= MediaItem::kPathCapacity || thumbnail.size() >= MediaItem::kPathCapacity) {
      PhotoLog(u"Media list: skipped a line whose path is longer than %d characters", MediaItem::kPathCapacity - 1);
      continue;
    }
    const uint32_t type = GetFileType(path);
    const uint8_t playable = type == kMediaVideo || (type == kMediaGif && IsAnimatedGif(path)) ? 1 : 0;
    if (!m_Items.Add(path.c_str(), thumbnail.c_str(), fields.size() > 1 ? Decimal(fields[1]) : 0,
                     fields.size() > 2 ? Decimal(fields[2]) : 0, type, playable))
      break;
    if (type == kMediaPicture) m_HasPicture = true;
  }
}

uint32_t CQuenroAlbumModule::GetFileType(std::u16string_view path) {
  constexpr size_t kLongestExtension = 5;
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
  std::vector<uint8_t> data(static_cast<size_t>(std::min<uint64_t>(file->Size(), kGifReadLimit)));
  uint32_t done = 0;
  if (data.empty() || !file->Read(data.data(), static_cast<uint32_t>(data.size()), &done)) return false;
  return GifWalk(data.data(), done).Frames() >= 2;
}

unsigned CQuenroAlbumModule::GetItemCount() { return static_cast<unsigned>(m_Items.Count()); }

bool CQuenroAlbumModule::GetItemFileInfo(unsigned index, char16_t* path, uint32_t* type) {
  MediaItem* item = nullptr;
  if (index > INT_MAX || !m_Items.Get(static_cast<int>(index), &item)) return false;
  if (path) std::memcpy(path, item->path, sizeof item->path);
  if (type) *type = item->type;
  return true;
}

bool CQuenroAlbumModule::GetItemThumbnailInfo(unsigned index, char16_t* path, int32_t* width, int32_t* height) {
  MediaItem* item = nullptr;
  if (index > INT_MAX || !m_Items.Get(static_cast<int>(index), &item)) return false;
  if (item->text[0] == u'\0' || item->width == 0 || item->height == 0) return false;
  if (path) std::memcpy(path, item->text, sizeof item->text);
  if (width) *width = item->width;
  if (height) *height = item->height;
  return true;
}
