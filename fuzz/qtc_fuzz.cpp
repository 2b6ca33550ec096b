// qtc_fuzz.cpp - libFuzzer target: any bytes walked level by level as the QTC loader walks them;
// every level the reader accepts is read whole (and ATC levels decoded) as GL would read it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessel7/pictures/AtcDecoder.h"
#include "tessel7/pictures/QtcReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input, so any read past its end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  Qualcomm::QtcReader reader;
  if (!reader.Open(bytes.data(), bytes.size())) return 0;
  unsigned sum = 0;
  for (int32_t i = 0; i < reader.LevelCount(); ++i) {
    Qualcomm::QtcReader::Level level;
    if (reader.Next(&level) != Qualcomm::QtcReader::Status::Ok) break;
    const uint64_t needed = Qualcomm::QtcReader::RequiredBytes(level.type, level.width, level.height);
    for (uint64_t b = 0; b < needed; ++b) sum += level.data[b];
    if (level.type == Qualcomm::QtcReader::kAtcRgb || level.type == Qualcomm::QtcReader::kAtcExplicitAlpha) {
      std::vector<uint8_t> rgba = Qualcomm::AtcDecoder::Decode(level.type == Qualcomm::QtcReader::kAtcExplicitAlpha,
                                                               level.width, level.height, level.data);
      sum += rgba.empty() ? 0 : rgba.back();
    }
  }
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
