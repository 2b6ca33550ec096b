// sound.cpp - the shell's sound functions: open sounds by handle, and the record of what was played.
#include "platform/sound.h"

#include <map>
#include <memory>
#include <mutex>

#include "WaveFile.h"
#include "platform/files.h"

namespace platform::sound {
namespace {

struct OpenSound {
  std::u16string path;
  Format format;
};

// The open sounds by handle value, the next handle value and the record, behind one lock. Never
// destroyed, so a sound closed by a static destructor late in the process still finds them.
struct Sounds {
  std::mutex lock;
  std::map<uintptr_t, OpenSound> open;
  uintptr_t nextHandle = 1;
  std::vector<Record> record;

  static Sounds& Get() {
    static Sounds* sounds = new Sounds;
    return *sounds;
  }
};

// Larger files are no sound the shell would play; refusing them spares reading them whole.
constexpr uint64_t kLargestFile = 256u << 20;

}  // namespace

Handle Open(std::u16string_view devicePath) {
  if (devicePath.empty()) return nullptr;
  const std::unique_ptr<files::File> file = files::File::OpenToRead(devicePath, kLargestFile);
  if (!file) return nullptr;
  std::vector<uint8_t> bytes(static_cast<size_t>(file->Size()));
  uint32_t done = 0;
  if (!file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &done)) return nullptr;
  const std::optional<WaveFile> wave = WaveFile::Parse(bytes.data(), done);
  if (!wave) return nullptr;

  Sounds& sounds = Sounds::Get();
  std::lock_guard<std::mutex> guard(sounds.lock);
  const uintptr_t handle = sounds.nextHandle++;
  OpenSound& sound = sounds.open[handle];
  sound.path = file->Path();
  sound.format = wave->GetFormat();
  sounds.record.push_back({Action::kOpen, sound.path, sound.format, 0});
  return reinterpret_cast<Handle>(handle);
}

bool PlayAsync(Handle sound, uint32_t flags) {
  Sounds& sounds = Sounds::Get();
  std::lock_guard<std::mutex> guard(sounds.lock);
  const auto found = sounds.open.find(reinterpret_cast<uintptr_t>(sound));
  if (found == sounds.open.end()) return false;
  sounds.record.push_back({Action::kPlay, found->second.path, found->second.format, flags});
  return true;
}

bool Close(Handle sound) {
  Sounds& sounds = Sounds::Get();
  std::lock_guard<std::mutex> guard(sounds.lock);
  const auto found = sounds.open.find(reinterpret_cast<uintptr_t>(sound));
  if (found == sounds.open.end()) return false;
  sounds.record.push_back({Action::kClose, found->second.path, found->second.format, 0});
  sounds.open.erase(found);
  return true;
}

bool Stop(uint32_t scope, Handle sound) {
  if (scope != kScopeProcess || sound) return false;
  Sounds& sounds = Sounds::Get();
  std::lock_guard<std::mutex> guard(sounds.lock);
  sounds.record.push_back({Action::kStop, {}, {}, scope});
  return true;
}

std::vector<Record> Recorded() {
  Sounds& sounds = Sounds::Get();
  std::lock_guard<std::mutex> guard(sounds.lock);
  return sounds.record;
}

void ClearRecorded() {
  Sounds& sounds = Sounds::Get();
  std::lock_guard<std::mutex> guard(sounds.lock);
  sounds.record.clear();
}

}  // namespace platform::sound
