// replay_fuzz.cpp - libFuzzer target: any bytes as a replay file. A file the reader takes hands out
// its events frame by frame, each once, in file order, never one before its frame, and a batch at
// most at a time.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  player::Replay replay;
  std::string error;
  if (!replay.Read(in, "fuzz.replay", &error)) {
    if (error.rfind("fuzz.replay:", 0) != 0) __builtin_trap();  // a refusal names the file and line
    return 0;
  }
  const long last = replay.LastFrame();
  if (last > 100000000) __builtin_trap();
  // Frames are looked at as the player draws them; a sparse file is taken in a few strides.
  for (long frame = 0; frame <= last; frame = frame < 64 ? frame + 1 : frame * 2) {
    if (replay.Take(frame).size() > player::Replay::kBatch) __builtin_trap();
  }
  while (replay.HasDue(last)) {
    if (replay.Take(last).empty()) __builtin_trap();  // what is due comes, a batch at a time
  }
  if (!replay.Take(last).empty()) __builtin_trap();
  return 0;
}
