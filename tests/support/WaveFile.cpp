// WaveFile.cpp - a RIFF file with a "fmt " chunk and a "data" chunk of silence.
#include "support/WaveFile.h"

namespace t7test {

std::string WaveFile(uint32_t frames) {
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  };
  const std::string format = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
  const std::string data(frames * 2, '\0');
  const std::string chunks = "fmt " + le(16, 4) + format + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  return "RIFF" + le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

}  // namespace t7test
