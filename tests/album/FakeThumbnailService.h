// FakeThumbnailService.h - a stand-in for the system's video thumbnail service, registered for its
// class while it lives (the real service is put back after): it answers with a bitmap of one colour
// of the size and depth set, or with the result set, and counts the objects made and the requests.
#pragma once

#include <atomic>
#include <cstdint>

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

  std::atomic<int> created{0};
  std::atomic<int> requests{0};

 private:
  platform::thumbnails::ClassFactory m_previous;
};

}  // namespace albumtest
