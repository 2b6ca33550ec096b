// WaveFile.h - the bytes of a playable WAV file, for tests of sounds.
#pragma once

#include <cstdint>
#include <string>

namespace t7test {

// 16-bit mono PCM at 8 kHz, `frames` samples of silence.
std::string WaveFile(uint32_t frames);

}  // namespace t7test
