// WaveFile.cpp - the RIFF WAVE reader of the sound service.
#include "WaveFile.h"

#include <cstring>

namespace platform::sound {
namespace {

constexpr uint16_t kFormatPcm = 0x0001;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The sub-format of an extensible PCM file: the PCM tag followed by these 14 bytes.
constexpr uint8_t kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kMaximumChannels = 8;
constexpr uint32_t kMaximumSampleRate = 768000;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The "fmt " chunk's body as the service plays it, or false.
bool ReadFormat(const uint8_t* body, size_t size, Format* format) {
  if (size < 16) return false;
  uint16_t tag = Read16(body);
  if (tag == kFormatExtensible) {
    // cbSize, valid bits, channel mask, then the sub-format.
    if (size < 40 || Read16(body + 16) < 22) return false;
    tag = Read16(body + 24);
    if (std::memcmp(body + 26, kPcmSubFormatTail, sizeof kPcmSubFormatTail) != 0) return false;
  }
  if (tag != kFormatPcm) return false;
  format->channels = Read16(body + 2);
  format->samplesPerSecond = Read32(body + 4);
  const uint16_t blockAlign = Read16(body + 12);
  format->bitsPerSample = Read16(body + 14);
  const uint16_t bits = format->bitsPerSample;
  if (format->channels == 0 || format->channels > kMaximumChannels) return false;
  if (format->samplesPerSecond == 0 || format->samplesPerSecond > kMaximumSampleRate) return false;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  return blockAlign == format->channels * (bits / 8);
}

}  // namespace

std::optional<WaveFile> WaveFile::Parse(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return std::nullopt;
  WaveFile wave;
  bool haveFormat = false;
  // The RIFF size is often wrong in the wild; the chunks are walked to the end of the file.
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t* header = bytes + at;
    const size_t chunkSize = Read32(header + 4);
    const size_t left = size - at - 8;
    const uint8_t* body = header + 8;
    if (std::memcmp(header, "data", 4) == 0) {
      // The format comes first in a WAV file; samples without one can't be played.
      if (!haveFormat) return std::nullopt;
      const size_t frameSize = size_t(wave.m_format.channels) * (wave.m_format.bitsPerSample / 8);
      // At most 2^32 - 1 bytes, so the count fits.
      wave.m_format.frames = static_cast<uint32_t>((chunkSize < left ? chunkSize : left) / frameSize);
      return wave;
    }
    if (chunkSize > left) return std::nullopt;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (haveFormat || !ReadFormat(body, chunkSize, &wave.m_format)) return std::nullopt;
      haveFormat = true;
    }
    // Chunks are padded to an even size; a missing pad byte at the very end is forgiven.
    at += 8 + chunkSize + (chunkSize & 1);
    if (at > size) break;
  }
  return std::nullopt;
}

}  // namespace platform::sound
