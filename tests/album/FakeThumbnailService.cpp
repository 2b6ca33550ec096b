// FakeThumbnailService.cpp - the stand-in thumbnail service.
#include "FakeThumbnailService.h"

#include <cstring>
#include <utility>

namespace albumtest {

namespace {

namespace thumbnails = platform::thumbnails;
namespace gdi = platform::gdi;

// Starts with one reference, which belongs to whoever asked for the object, and deletes itself
// when the last is released. The service is held by plain pointer, the stop state by shared
// ownership.
class FakeObject : public thumbnails::IGetThumbnail {
 public:
  FakeObject(FakeThumbnailService* service, std::shared_ptr<FakeThumbnailService::StopState> stop)
      : m_service(service), m_stop(std::move(stop)) {}
  uint32_t AddRef() override { return ++m_references; }
  uint32_t Release() override {
    // The count is copied first, because the member is gone once the object is deleted.
    const uint32_t left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  int32_t get_Thumbnail(platform::Bstr, gdi::Object* bitmap, int32_t* width, int32_t* height) override {
    ++m_service->requests;
    *bitmap = nullptr;
    // After the wait only the shared stop state has been used, so the service may be destroyed
    // while a request is stalled.
    if (m_service->stalls) {
      m_stop->WaitUntilStopped();
      return thumbnails::kFail;
    }
    // The bitmap is made whatever the result is set to, so a test can pair a failure with a
    // bitmap. No handle is kept here; freeing it is left to the caller.
    if (m_service->bitCount != 0) *bitmap = MakeBitmap(*m_service);
    *width = m_service->width;
    *height = m_service->height;
    return m_service->result;
  }
  int32_t SetStopped(bool stopped) override {
    m_stop->Set(stopped);
    return thumbnails::kOk;
  }

 private:
  static gdi::Object MakeBitmap(const FakeThumbnailService& s) {
    gdi::BitmapInfo info;
    info.width = s.width;
    // A negative height makes the bitmap top-down, so row 0 is the top one.
    info.height = -s.height;
    info.bitCount = s.bitCount;
    // Plain RGB at 16 bits would mean five bits per channel in GDI; the pixels below have six for
    // green.
    info.compression = s.bitCount == 32 ? gdi::kRgb : gdi::kBitFields;
    void* bits = nullptr;
    gdi::Object made = gdi::CreateDibSection(nullptr, info, &bits);
    gdi::Bitmap description;
    if (!made || !gdi::GetBitmap(made, &description)) return made;
    for (int y = 0; y < s.height; ++y) {
      // Steps by the bitmap's own row size, since rows are padded to four bytes: three 16-bit
      // pixels take 8 bytes, not 6.
      uint8_t* row = static_cast<uint8_t*>(bits) + size_t(y) * size_t(description.widthBytes);
      for (int x = 0; x < s.width; ++x) {
        if (s.bitCount == 32) {
          const uint8_t pixel[4] = {uint8_t(s.colour.b), uint8_t(s.colour.g), uint8_t(s.colour.r), 0};
          std::memcpy(row + x * 4, pixel, 4);
        } else {
          // For example, {255, 128, 0} gives 31, 32 and 0, packed as 0xFC00.
          const uint16_t pixel = static_cast<uint16_t>((s.colour.r >> 3) << 11 | (s.colour.g >> 2) << 5 | s.colour.b >> 3);
          std::memcpy(row + x * 2, &pixel, 2);
        }
      }
    }
    return made;
  }

  std::atomic<uint32_t> m_references{1};
  FakeThumbnailService* m_service;
  std::shared_ptr<FakeThumbnailService::StopState> m_stop;
};

}  // namespace

FakeThumbnailService::FakeThumbnailService() {
  // Registering returns the factory it replaces, which the destructor puts back. The lambda holds
  // this object's address, so it must not stay registered longer.
  m_previous = thumbnails::RegisterClassFactory(thumbnails::kClsidGetThumbnail,
                                                [this](const thumbnails::Guid& iid, void** object) -> int32_t {
                                                  // Counts attempts, including those refused below.
                                                  ++created;
                                                  if (!creatable) return thumbnails::kClassNotRegistered;
                                                  if (!(iid == thumbnails::kIidGetThumbnail)) {
                                                    return thumbnails::kNoInterface;
                                                  }
                                                  *object = static_cast<thumbnails::IGetThumbnail*>(new FakeObject(this, m_stop));
                                                  return thumbnails::kOk;
                                                });
}

FakeThumbnailService::~FakeThumbnailService() {
  thumbnails::RegisterClassFactory(thumbnails::kClsidGetThumbnail, std::move(m_previous));
}

void FakeThumbnailService::StopState::Set(bool value) {
  std::lock_guard<std::mutex> hold(lock);
  stopped = value;
  // Wakes every waiter, as several requests may be stalled on the same state.
  changed.notify_all();
}

void FakeThumbnailService::StopState::WaitUntilStopped() {
  std::unique_lock<std::mutex> hold(lock);
  // The condition covers stray wake-ups and a stop set before the wait began, which returns at
  // once.
  changed.wait(hold, [this] { return stopped; });
}

bool FakeThumbnailService::Stopped() const {
  std::lock_guard<std::mutex> hold(m_stop->lock);
  return m_stop->stopped;
}

}  // namespace albumtest
