// JpegStructure.cpp - the marker walk: segments by their lengths, coded data up to the next marker;
// the segments that hold pictures noted on the way.
#include "JpegStructure.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "tessel7/pictures/JpegScanBounds.h"

namespace tessel7 {

namespace {

constexpr uint64_t kBytesPerBlock = 64 * sizeof(int16_t);

// Whether a start-of-frame marker names a kind of JPEG libjpeg decodes: baseline, extended and
// progressive, with Huffman or arithmetic coding (not lossless, not hierarchical).
bool Decoded(uint8_t marker) {
  return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

// Whether a segment, its marker and the data after its length, may hold a picture of its own that
// the image library would decode: an Exif block or a JFIF extension, known by their identifiers as
// the library knows them. The library compares the whole identifier however short the segment, so
// a segment that ends inside one counts too.
bool HoldsAPicture(uint8_t marker, const uint8_t* data, size_t length) {
  const auto identified = [&](const char* identifier, size_t size) {
    return std::memcmp(data, identifier, std::min(length, size)) == 0;
  };
  return (marker == 0xE1 && identified("Exif\0\0", 6)) || (marker == 0xE0 && identified("JFXX\0", 5));
}

// The offset of the marker that ends the coded data starting at `at`, or `length` when the file ends
// first. In coded data a 0xFF byte is followed by 0 (a coded 0xFF), by a restart marker, or by fill
// bytes before the next marker.
size_t EndOfCodedData(const uint8_t* bytes, size_t length, size_t at) {
  while (at < length) {
    const void* found = std::memchr(bytes + at, 0xFF, length - at);
    if (found == nullptr) return length;
    at = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes);
    if (at + 1 >= length) return length;
    const uint8_t next = bytes[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
    } else if (next == 0xFF) {
      ++at;
    } else {
      return at;
    }
  }
  return length;
}

}  // namespace

JpegStructure::Status JpegStructure::Fail(Status status, std::string problem) {
  m_problem = std::move(problem);
  return status;
}

uint64_t JpegStructure::Blocks(const Component& c) const {
  uint8_t mostAcross = 1, mostDown = 1;
  for (int i = 0; i < m_components; ++i) {
    mostAcross = std::max(mostAcross, m_component[i].across);
    mostDown = std::max(mostDown, m_component[i].down);
  }
  const uint64_t columns = (uint64_t{m_width} * c.across + mostAcross - 1) / mostAcross;
  const uint64_t rows = (uint64_t{m_height} * c.down + mostDown - 1) / mostDown;
  const uint64_t across = ((columns + 7) / 8 + c.across - 1) / c.across * c.across;
  const uint64_t down = ((rows + 7) / 8 + c.down - 1) / c.down * c.down;
  return across * down;
}

uint64_t JpegStructure::CoefficientBytes() const {
  if (!m_progressive && !m_multiScan) return 0;
  uint64_t blocks = 0;
  for (int i = 0; i < m_components; ++i) blocks += Blocks(m_component[i]);
  return blocks * kBytesPerBlock;
}

JpegStructure::Status JpegStructure::ReadFrame(uint8_t marker, const uint8_t* s, size_t length) {
  if (HasFrame()) return Fail(Status::Refused, "a JPEG of two frames");
  if (!Decoded(marker)) return Fail(Status::Refused, "a lossless or hierarchical JPEG, which libjpeg does not decode");
  if (length < 6) return Fail(Status::Refused, "a JPEG whose frame header is broken");
  if (s[0] != 8) return Fail(Status::Refused, "a JPEG of " + std::to_string(s[0]) + "-bit samples (it reads 8)");
  const int components = s[5];
  if (components != 1 && components != 3 && components != 4) {
    return Fail(Status::Refused, "a JPEG of " + std::to_string(components) + " components (it reads 1, 3 or 4)");
  }
  if (length != 6 + 3 * static_cast<size_t>(components))
    return Fail(Status::Refused, "a JPEG whose frame header is broken");
  m_height = Be16(s + 1);
  m_width = Be16(s + 3);
  if (m_width == 0 || m_height == 0) {
    return Fail(Status::Refused, "a JPEG of " + std::to_string(m_width) + " x " + std::to_string(m_height) +
                                     " (a height given after the scan is not read)");
  }
  for (int i = 0; i < components; ++i) {
    const uint8_t* c = s + 6 + 3 * i;
    const uint8_t across = c[1] >> 4, down = c[1] & 15;
    if (across < 1 || across > 4 || down < 1 || down > 4)
      return Fail(Status::Refused, "a JPEG whose sampling factors are out of range");
    m_component[i] = {c[0], across, down};
  }
  m_components = components;
  m_progressive = marker == 0xC2 || marker == 0xCA;
  return Status::Ok;
}

JpegStructure::Status JpegStructure::ReadScan(const uint8_t* s, size_t length) {
  if (!HasFrame()) return Fail(Status::Refused, "a JPEG whose scan comes before its frame");
  const size_t count = length > 0 ? s[0] : 0;
  if (count < 1 || count > 4 || length != 4 + 2 * count)
    return Fail(Status::Refused, "a JPEG whose scan header is broken");
  uint64_t blocks = 0;
  for (size_t i = 0; i < count; ++i) {
    const Component* c = std::find_if(m_component, m_component + m_components,
                                      [id = s[1 + 2 * i]](const Component& k) { return k.id == id; });
    if (c == m_component + m_components) return Fail(Status::Refused, "a JPEG scan of a component it has not");
    blocks += Blocks(*c);
  }
  if (++m_scans > 1 || static_cast<int>(count) < m_components) m_multiScan = true;
  m_scanBlocks += blocks;
  if (m_scans > jpeg_scan_bounds::kMaxScans)
    return Fail(Status::Refused, "a JPEG of more than " + std::to_string(jpeg_scan_bounds::kMaxScans) + " scans");
  if (m_scanBlocks > jpeg_scan_bounds::kMaxBlocks) {
    return Fail(Status::Refused, "a JPEG of " + std::to_string(m_width) + " x " + std::to_string(m_height) +
                                     " whose scans go over more than " + jpeg_scan_bounds::kMaxBlocksText);
  }
  return Status::Ok;
}

std::vector<Stretch> JpegStructure::Shown() const {
  return m_end == 0 ? std::vector<Stretch>() : StretchesAround(m_embedded, m_end);
}

JpegStructure::Status JpegStructure::Walk(const uint8_t* b, size_t n) {
  *this = JpegStructure();
  size_t at = 2;  // after the start-of-image marker
  for (;;) {
    if (at + 2 > n) return Fail(Status::Truncated, "a JPEG cut short");
    if (b[at] != 0xFF) return Fail(Status::Refused, "a JPEG whose markers are broken");
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9) {
      if (m_scans == 0) return Fail(Status::Refused, "a JPEG without a scan");
      m_end = at + 2;
      return Status::Ok;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a segment
      at += 2;
      continue;
    }
    if (at + 4 > n) return Fail(Status::Truncated, "a JPEG cut short");
    const size_t length = Be16(b + at + 2);
    if (length < 2) return Fail(Status::Refused, "a JPEG whose markers are broken");
    if (at + 2 + length > n) return Fail(Status::Truncated, "a JPEG cut short");
    const uint8_t* segment = b + at + 4;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    Status status = Status::Ok;
    if (frame) status = ReadFrame(marker, segment, length - 2);
    if (marker == 0xDA) status = ReadScan(segment, length - 2);
    if (status != Status::Ok) return status;
    if (HoldsAPicture(marker, segment, length - 2)) m_embedded.push_back({at, 2 + length});
    at += 2 + length;
    if (marker == 0xDA) {
      at = EndOfCodedData(b, n, at);
      if (at >= n) return Fail(Status::Truncated, "a JPEG cut inside a scan");
    }
  }
}

}  // namespace tessel7
