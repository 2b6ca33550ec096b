// PngStructure.cpp - the chunk walk: a length, a type, the data and a CRC, up to IEND.
#include "tessel7/pictures/PngStructure.h"

#include <cstring>

#include "ByteOrder.h"

namespace tessel7 {

namespace {

constexpr size_t kSignature = 8;
constexpr size_t kChunkFrame = 12;  // the length, the type and the CRC around a chunk's data
constexpr uint32_t kLongestChunk = 0x7FFFFFFF;

// Whether a chunk of this type is left out of what a decoder is shown.
bool LeftOut(const uint8_t* type) {
  for (const char* name : {"zTXt", "iTXt", "iCCP", "sPLT"})
    if (std::memcmp(type, name, 4) == 0) return true;
  return false;
}

}  // namespace

PngStructure::Status PngStructure::Fail(Status status, std::string problem) {
  m_problem = std::move(problem);
  return status;
}

std::vector<Stretch> PngStructure::Shown() const {
  return m_end == 0 ? std::vector<Stretch>() : StretchesAround(m_left, m_end);
}

PngStructure::Status PngStructure::Walk(const uint8_t* b, size_t n) {
  *this = PngStructure();
  size_t at = kSignature;
  for (;;) {
    if (at + 8 > n) return Fail(Status::Truncated, "a PNG cut before its end chunk");
    const uint32_t length = Be32(b + at);
    const uint8_t* type = b + at + 4;
    if (length > kLongestChunk) {
      return Fail(Status::Refused, "a PNG with a chunk of " + std::to_string(length) + " bytes (a chunk holds at most " +
                                       std::to_string(kLongestChunk) + ")");
    }
    if (length + kChunkFrame > n - at) return Fail(Status::Truncated, "a PNG cut inside a chunk");
    const size_t end = at + kChunkFrame + length;
    if (std::memcmp(type, "IEND", 4) == 0) {
      m_end = end;
      return Status::Ok;
    }
    if (LeftOut(type)) m_left.push_back({at, kChunkFrame + length});
    if (std::memcmp(type, "tEXt", 4) == 0) m_keptText += length;
    at = end;
  }
}

}  // namespace tessel7
