// video_frame_fuzz.cpp - libFuzzer target: arbitrary bytes as a video for the thumbnail service's
// frame reader. Only the containers and codecs it takes reach FFmpeg, which must give a frame or a
// refusal; every read of the source is checked against the input's bounds. A take that runs past
// its deadline is given up as the service gives it up (the run's time-out is longer), and the run's
// memory limit catches a decode that allocates past the reader's bounds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VideoFrameReader.h"

namespace {

namespace frames = platform::videoframes;

class MemorySource : public frames::VideoSource {
 public:
  explicit MemorySource(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
  int Read(uint8_t* buffer, int size) override {
    if (size < 0) return -1;
    const size_t count = std::min(size_t(size), m_bytes.size() - m_position);
    if (count > 0) std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return static_cast<int>(count);
  }
  bool SeekTo(int64_t offset) override {
    if (offset < 0 || uint64_t(offset) > m_bytes.size()) return false;
    m_position = size_t(offset);
    return true;
  }
  int64_t Size() override { return static_cast<int64_t>(m_bytes.size()); }

 private:
  const std::vector<uint8_t>& m_bytes;
  size_t m_position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);  // exactly the input, so over-reads are caught
  MemorySource source(bytes);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  frames::VideoFrame frame;
  std::string reason;
  const frames::FrameResult result = platform_videoframes_take(
      source, [deadline] { return std::chrono::steady_clock::now() > deadline; }, 64, &frame, &reason);
  if (result == frames::FrameResult::kTaken &&
      (frame.width < 1 || frame.height < 1 || std::max(frame.width, frame.height) != 64 ||
       frame.pixels.size() != size_t(frame.width) * frame.height * 4)) {
    __builtin_trap();  // a frame that is not of the size asked
  }
  return 0;
}
