// QtcReader.cpp - the bounds-checked walk over a QTC file's header and level records.
#include "tessel7/pictures/QtcReader.h"

namespace Qualcomm {

namespace {

constexpr uint32_t kMagic = 0x31435451;  // "QTC1" read little-endian
constexpr uint32_t kTextTag = 0x54584554;  // "TEXT"

// Putting the word together byte by byte works at any alignment and on any host byte order.
uint32_t Word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int32_t SignedWord(const uint8_t* p) { return static_cast<int32_t>(Word(p)); }

}  // namespace

// Two layouts are accepted: with the TEXT tag the source's sides and the level count follow and
// the records start at 20; otherwise the second word is itself the count and they start at 8.
// m_bytes is set only on success, so Next after a failed Open answers HeaderTruncated.
bool QtcReader::Open(const uint8_t* bytes, size_t length) {
  *this = QtcReader();
  if (bytes == nullptr || length < 8 || Word(bytes) != kMagic) return false;
  if (Word(bytes + 4) == kTextTag) {
    if (length < 20) return false;
    m_sourceWidth = SignedWord(bytes + 8);
    m_sourceHeight = SignedWord(bytes + 12);
    m_levelCount = SignedWord(bytes + 16);
    m_offset = 20;
  } else {
    m_levelCount = SignedWord(bytes + 4);
    m_offset = 8;
  }
  m_bytes = bytes;
  m_length = length;
  return true;
}

// Hands out one level per call. The offset moves only on Ok, so after a failure another call meets
// the same record again.
QtcReader::Status QtcReader::Next(Level* level) {
  *level = Level();
  // m_offset stays within m_length, since Open checks its header and Next steps only over data it
  // has found present, so the subtraction cannot wrap.
  if (m_bytes == nullptr || m_length - m_offset < kLevelHeaderSize) return Status::HeaderTruncated;
  const uint8_t* record = m_bytes + m_offset;
  level->width = SignedWord(record);
  level->height = SignedWord(record + 4);
  level->type = SignedWord(record + 8);
  level->dataSize = SignedWord(record + 16);
  if (level->width < 1 || level->width > kMaxSide || level->height < 1 || level->height > kMaxSide) {
    return Status::BadSize;
  }
  uint64_t required = RequiredBytes(level->type, level->width, level->height);
  // The sides were checked above, so zero can only mean an unknown type.
  if (required == 0) return Status::BadType;
  uint64_t left = m_length - m_offset - kLevelHeaderSize;
  // The sign is tested before the casts, as a negative size would turn into a huge one. A size
  // above the required one is accepted, and the surplus is stepped over with the data.
  if (level->dataSize < 0 || static_cast<uint64_t>(level->dataSize) < required ||
      static_cast<uint64_t>(level->dataSize) > left) {
    return Status::DataTruncated;
  }
  level->data = record + kLevelHeaderSize;
  m_offset += kLevelHeaderSize + static_cast<size_t>(level->dataSize);
  return Status::Ok;
}

uint64_t QtcReader::RequiredBytes(int32_t type, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 0;
  uint64_t w = static_cast<uint64_t>(width);
  uint64_t h = static_cast<uint64_t>(height);
  uint64_t texelBytes;
  switch (type) {
    case kRgba8888: texelBytes = 4; break;
    case kRgb888: texelBytes = 3; break;
    case kRgb565:
    case kRgba4444: texelBytes = 2; break;
    case kAtcExplicitAlpha: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case kAtcRgb: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    default: return 0;
  }
  uint64_t row = w * texelBytes;
  uint64_t paddedRow = (row + 3) & ~uint64_t{3};
  // The last row needs no padding: kRgb888 at 5 x 2 has rows of 15 bytes padded to 16, so 16 + 15
  // = 31 bytes.
  return paddedRow * (h - 1) + row;
}

}  // namespace Qualcomm
