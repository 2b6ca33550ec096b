// sound.h - sound files played through the shell: open, asynchronous play, close, stop.
// Stands in for the phone shell's sound functions. A sound file is opened by device path into a
// handle (read through platform::files, so the read redirect applies); WAV files with PCM samples
// (8, 16, 24 or 32 bits, 1 to 8 channels) open, anything else opens no handle and says nothing.
// There is no audio output here: playback is recorded instead. Every call that succeeds lands in a
// record of this process, in order, which tests read to learn what was opened, played, stopped and
// closed, and which sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::sound {

// An open sound; never reused while the process lives, so a closed handle is simply not a sound.
using Handle = struct SoundRecord*;

// The only scope Stop knows: every sound of this process.
constexpr uint32_t kScopeProcess = 1;

// Null when the file is missing, can't be read or is not a WAV file this service plays.
PLATFORM_API Handle Open(std::u16string_view devicePath);
// Starts playing the sound from its start and returns at once; playing it again restarts it.
// `flags` are kept in the record and change nothing else. False for a handle that is not open.
PLATFORM_API bool PlayAsync(Handle sound, uint32_t flags);
// Forgets the sound (and stops it). False for a handle that is not open.
PLATFORM_API bool Close(Handle sound);
// Stops every sound of the process. `scope` must be kScopeProcess and `sound` null; anything else
// is refused (false) and stops nothing.
PLATFORM_API bool Stop(uint32_t scope, Handle sound = nullptr);

// The sound data of an opened file.
struct Format {
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint16_t bitsPerSample = 0;
  uint32_t frames = 0;  // samples per channel

  bool operator==(const Format& other) const {
    return channels == other.channels && samplesPerSecond == other.samplesPerSecond &&
           bitsPerSample == other.bitsPerSample && frames == other.frames;
  }
};

enum class Action { kOpen, kPlay, kStop, kClose };

// One call that succeeded. Open, play and close name the sound (the device path actually opened
// and its format); a stop names none.
struct Record {
  Action action = Action::kOpen;
  std::u16string path;
  Format format;
  uint32_t value = 0;  // kPlay: the flags; kStop: the scope
};
// What this process did with sounds so far, oldest first.
PLATFORM_API std::vector<Record> Recorded();
PLATFORM_API void ClearRecorded();

}  // namespace platform::sound
