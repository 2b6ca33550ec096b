// FakeThumbnailService.cpp - the stand-in thumbnail service.
#include "FakeThumbnailService.h"

#include <cstring>

namespace albumtest {

namespace {

namespace thumbnails = platform::thumbnails;
namespace gdi = platform::gdi;

class FakeObject : public thumbnails::IGetThumbnail {
 public:
  explicit FakeObject(FakeThumbnailService* service) : m_service(service) {}
  uint32_t AddRef() override { return ++m_references; }
  uint32_t Release() override {
    const uint32_t left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  int32_t get_Thumbnail(platform::Bstr, gdi::Object* bitmap, int32_t* width, int32_t* height) override {
    ++m_service->requests;
    *bitmap = nullptr;
    if (m_service->bitCount != 0) *bitmap = MakeBitmap(*m_service);
    *width = m_service->width;
    *height = m_service->height;
    return m_service->result;
  }

 private:
  static gdi::Object MakeBitmap(const FakeThumbnailService& s) {
    gdi::BitmapInfo info;
    info.width = s.width;
    info.height = -s.height;
    info.bitCount = s.bitCount;
    info.compression = s.bitCount == 32 ? gdi::kRgb : gdi::kBitFields;
    void* bits = nullptr;
    gdi::Object made = gdi::CreateDibSection(nullptr, info, &bits);
    gdi::Bitmap description;
    if (!made || !gdi::GetBitmap(made, &description)) return made;
    for (int y = 0; y < s.height; ++y) {
      uint8_t* row = static_cast<uint8_t*>(bits) + size_t(y) * size_t(description.widthBytes);
      for (int x = 0; x < s.width; ++x) {
        if (s.bitCount == 32) {
          const uint8_t pixel[4] = {uint8_t(s.colour.b), uint8_t(s.colour.g), uint8_t(s.colour.r), 0};
          std::memcpy(row + x * 4, pixel, 4);
        } else {
          const uint16_t pixel = static_cast<uint16_t>((s.colour.r >> 3) << 11 | (s.colour.g >> 2) << 5 | s.colour.b >> 3);
          std::memcpy(row + x * 2, &pixel, 2);
        }
      }
    }
    return made;
  }

  std::atomic<uint32_t> m_references{1};
  FakeThumbnailService* m_service;
};

}  // namespace

FakeThumbnailService::FakeThumbnailService() {
  m_previous = thumbnails::RegisterClassFactory(thumbnails::kClsidGetThumbnail,
                                                [this](const thumbnails::Guid& iid, void** object) -> int32_t {
                                                  ++created;
                                                  if (!creatable) return thumbnails::kClassNotRegistered;
                                                  if (!(iid == thumbnails::kIidGetThumbnail)) {
                                                    return thumbnails::kNoInterface;
                                                  }
                                                  *object = static_cast<thumbnails::IGetThumbnail*>(new FakeObject(this));
                                                  return thumbnails::kOk;
                                                });
}

FakeThumbnailService::~FakeThumbnailService() {
  thumbnails::RegisterClassFactory(thumbnails::kClsidGetThumbnail, std::move(m_previous));
}

}  // namespace albumtest
