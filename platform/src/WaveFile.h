// WaveFile.h - reads the header of a RIFF WAVE file (inside the platform library).
// Only what the sound service plays: integer PCM (the plain format tag or the extensible one with
// the PCM sub-format), 1 to 8 channels, 8, 16, 24 or 32 bits, a "fmt " chunk and a "data" chunk.
// Chunks it does not know are skipped. A data chunk that claims more than the file holds (as
// streamed recordings leave it) is taken as far as the file goes, in whole frames; any other chunk
// running past the end makes the file broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/sound.h"

namespace platform::sound {

class WaveFile {
 public:
  // Nothing when the bytes are not a WAV file of that kind.
  static std::optional<WaveFile> Parse(const uint8_t* bytes, size_t size);

  const Format& GetFormat() const { return m_format; }

 private:
  Format m_format;
};

}  // namespace platform::sound
