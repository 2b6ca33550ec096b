// VideoFrameReader.h - a still frame of a video, taken with FFmpeg's libraries from one source of
// bytes that the caller has opened: the video thumbnail service's reader, in a library of its own
// ("libvideoframes.so") that the platform loads when the first thumbnail is asked for, so that no
// program loads the media libraries unless it makes a video thumbnail.
//
// What reaches FFmpeg is held to what a phone records. The container is told by its first bytes
// before any demuxer runs: the ISO family (MP4, 3GP, 3G2, MOV, M4V) and AVI (the Motion JPEG and
// MPEG-4 clips of camera phones); anything else is refused, whatever its name says (an HLS or DASH
// playlist, a concat script, Matroska, ASF, MPEG-TS...). The demuxer is chosen by the reader, reads
// only the given source through the reader's own I/O, and can open nothing else: no URL, no
// protocol, no reference to another file. Only the video decoders of those recordings run (H.263,
// MPEG-4 part 2, H.264, HEVC, Motion JPEG), on one thread, on frames of at most kMaxPixels pixels;
// no single allocation of the libraries may exceed kMaxAllocation bytes. The caller's interrupt
// test is asked before every read and every packet, so a stop or a deadline ends a read that stalls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#define VIDEOFRAMES_API __attribute__((visibility("default")))

namespace platform::videoframes {

// The bytes of the video.
class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // Reads up to `size` bytes at the position: the count read, 0 at the end, -1 on an error.
  virtual int Read(uint8_t* buffer, int size) = 0;
  // Moves the position to `offset` from the start; false when it can't.
  virtual bool SeekTo(int64_t offset) = 0;
  // The size in bytes, -1 when not known.
  virtual int64_t Size() = 0;
};

enum class FrameResult {
  kTaken,
  kNotAVideo,   // not a container the reader takes, or no video of a codec it decodes
  kUnreadable,  // a video of those, but broken, too large or without a frame
  kStopped,     // the interrupt test said stop
};

// A frame as 32-bit pixels: blue, green, red and a zero byte; rows top-down, no padding.
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

class VideoFrameReader {
 public:
  static constexpr int kMaxSide = 4096;                         // of the frame handed back
  static constexpr int64_t kMaxPixels = int64_t{4096} * 2304;   // of a decoded frame (4K and DCI 4K)
  static constexpr size_t kMaxAllocation = size_t{32} << 20;    // one allocation of the libraries

  // `interrupted` is asked, on the calling thread, before every read and every packet; true ends
  // the take with kStopped.
  VideoFrameReader(VideoSource& source, std::function<bool()> interrupted);

  // A frame a tenth of the way into the video (the first one when that can't be reached), turned
  // upright as the video's display matrix says, its proportions in pixels kept, scaled so that its
  // longer side is `side` (1 to kMaxSide).
  FrameResult Take(int side, VideoFrame* frame);
  // Why the last Take failed, for the debug output.
  const std::string& Reason() const { return m_reason; }

  // Called by FFmpeg's I/O.
  int ReadPacket(uint8_t* buffer, int size);
  int64_t Seek(int64_t offset, int whence);
  bool Interrupted();

 private:
  struct Session;
  FrameResult Fail(FrameResult result, std::string reason);

  VideoSource& m_source;
  std::function<bool()> m_interrupted;
  int64_t m_position = 0;
  bool m_stopped = false;
  std::string m_reason;
};

// The library's entry, found by name (kTakeFrameSymbol) by the service that loads it.
using TakeFrameFunction = FrameResult (*)(VideoSource& source, const std::function<bool()>& interrupted, int side,
                                          VideoFrame* frame, std::string* reason);
constexpr const char* kTakeFrameSymbol = "platform_videoframes_take";

}  // namespace platform::videoframes

extern "C" VIDEOFRAMES_API platform::videoframes::FrameResult platform_videoframes_take(
    platform::videoframes::VideoSource& source, const std::function<bool()>& interrupted, int side,
    platform::videoframes::VideoFrame* frame, std::string* reason);
