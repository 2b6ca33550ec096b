// FakeThumbnailService.h - a stand-in for the system's video thumbnail service, registered for its
// class while it lives (the real service is put back after): it answers with a bitmap of one colour
// of the size and depth set, or with the result set, and counts the objects made and the requests.
// It can also stand for a read that stalls: a request then waits until the service is stopped. Its
// objects may outlive it (a grabber keeps its object): they then keep only the stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "TestPictures.h"
#include "platform/thumbnails.h"

namespace albumtest {

class FakeThumbnailService {
 public:
  FakeThumbnailService();
  ~FakeThumbnailService();
  FakeThumbnailService(const FakeThumbnailService&) = delete;
  FakeThumbnailService& operator=(const FakeThumbnailService&) = delete;

  // What get_Thumbnail answers: a result, and (when bitCount is not 0) a bitmap.
  int32_t result = platform::thumbnails::kOk;
  int width = 320, height = 240;
  uint16_t bitCount = 32;
  Rgb colour = kRed;
  // When false, the class can't be created (as a missing server).
  bool creatable = true;

  // When true, a request waits for the service to be stopped, then fails.
  bool stalls = false;

  std::atomic<int> created{0};
  std::atomic<int> requests{0};

  // What the objects were last told by SetStopped; a stalled request waits on it.
  struct StopState {
    std::mutex lock;
    std::condition_variable changed;
    bool stopped = false;
    void Set(bool value);
    void WaitUntilStopped();
  };
  bool Stopped() const;

 private:
  platform::thumbnails::ClassFactory m_previous;
  std::shared_ptr<StopState> m_stop = std::make_shared<StopState>();
};

}  // namespace albumtest
