// Tests of the video frame reader through its library's entry, over sources of the tests' own: a
// read that stalls is ended by the stop, with no read after it, and a source that is not a video
// is refused from its first bytes without FFmpeg reading on.
#include "VideoFrameReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "VideoWriter.h"

namespace {

namespace frames = platform::videoframes;

// A video in memory whose `stallAt`-th read waits until the stop is set (then reads as usual).
class StallingSource : public frames::VideoSource {
 public:
  StallingSource(std::vector<uint8_t> bytes, int stallAt) : m_bytes(std::move(bytes)), m_stallAt(stallAt) {}

  int Read(uint8_t* buffer, int size) override {
    std::unique_lock<std::mutex> hold(m_lock);
    if (++m_reads == m_stallAt) {
      m_stalled = true;
      m_changed.notify_all();
      m_changed.wait(hold, [this] { return m_stop; });
    }
    const int count = static_cast<int>(std::min<size_t>(size_t(size), m_bytes.size() - m_position));
    std::memcpy(buffer, m_bytes.data() + m_position, size_t(count));
    m_position += size_t(count);
    return count;
  }
  bool SeekTo(int64_t offset) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (offset < 0 || size_t(offset) > m_bytes.size()) return false;
    m_position = size_t(offset);
    return true;
  }
  int64_t Size() override { return static_cast<int64_t>(m_bytes.size()); }

  void WaitUntilStalled() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_stalled; });
  }
  void Stop() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
    m_changed.notify_all();
  }
  bool Stopped() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stop;
  }
  int Reads() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reads;
  }

 private:
  std::vector<uint8_t> m_bytes;
  const int m_stallAt;
  std::mutex m_lock;
  std::condition_variable m_changed;
  size_t m_position = 0;
  int m_reads = 0;
  bool m_stalled = false;
  bool m_stop = false;
};

frames::FrameResult Take(frames::VideoSource& source, const std::function<bool()>& interrupted, frames::VideoFrame* frame,
                         std::string* reason) {
  return platform_videoframes_take(source, interrupted, 64, frame, reason);
}

TEST(VideoFrameReader, AReadThatStallsIsEndedByTheStop) {
  const std::vector<uint8_t> video = platformtest::WriteVideo({});
  ASSERT_FALSE(video.empty());
  {
    StallingSource whole(video, 0);
    frames::VideoFrame frame;
    std::string reason;
    ASSERT_EQ(Take(whole, [&] { return whole.Stopped(); }, &frame, &reason), frames::FrameResult::kTaken) << reason;
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 48);
  }
  // The demuxer's first read stalls; the stop comes from another thread while it waits.
  StallingSource source(video, 2);
  frames::FrameResult result = frames::FrameResult::kTaken;
  std::string reason;
  std::thread taker([&] {
    frames::VideoFrame frame;
    result = Take(source, [&] { return source.Stopped(); }, &frame, &reason);
  });
  source.WaitUntilStalled();
  source.Stop();
  taker.join();
  EXPECT_EQ(result, frames::FrameResult::kStopped);
  EXPECT_EQ(reason, "stopped");
  EXPECT_EQ(source.Reads(), 2) << "nothing is read after the stop";
}

TEST(VideoFrameReader, WhatIsNotAVideoIsRefusedFromItsFirstBytes) {
  const std::string playlist = "#EXTM3U\n#EXTINF:10,\nsegment.ts\n";
  for (const std::string& bytes : {playlist, std::string("RIFF\0\0\0\0WAVEfmt ", 16), std::string("short")}) {
    SCOPED_TRACE(bytes);
    StallingSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()), 0);
    frames::VideoFrame frame;
    std::string reason;
    EXPECT_EQ(Take(source, nullptr, &frame, &reason), frames::FrameResult::kNotAVideo);
    EXPECT_EQ(source.Reads(), bytes.size() < 12 ? 2 : 1) << "only the first bytes are read";
    EXPECT_TRUE(frame.pixels.empty());
  }
}

}  // namespace
