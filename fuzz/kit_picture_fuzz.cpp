// kit_picture_fuzz.cpp - libFuzzer target: arbitrary bytes as a picture for the album's imaging kit.
// The format comes from the bytes as the kit detects it; the JPEG segments the kit reads (quick view,
// Exif orientation and thumbnail) are read, the picture opened from its header and rendered into a
// thumbnail at once and step by step, turned and cropped. Sizes over the kit's pixel bound must be
// refused at the header; the run's memory limit catches a decoder that allocates past the bound.
#include <cstdint>
#include <memory>
#include <vector>

#include "caps/KitPictureFile.h"
#include "caps/KitSession.h"

namespace {

caps::KitPicture Target(std::vector<uint8_t>* pixels, int width, int height) {
  pixels->assign(size_t(width) * 2 * height, 0);
  caps::KitPicture target;
  target.buffer = {static_cast<uint32_t>(pixels->size()), pixels->data()};
  target.width = width;
  target.height = height;
  target.stride = width * 2;
  target.format = caps::kColourRgb565Target;
  return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);  // exactly the input, so over-reads are caught
  const caps::KitFormat format = caps::DetectFormat(bytes.data(), bytes.size());
  if (format == caps::kFormatUnknown) return 0;
  if (format == caps::kFormatJpeg) {
    caps::KitBuffer* block = nullptr;
    caps::ReadQuickView(bytes.data(), bytes.size(), &block);
    caps::KitBufferDestroy(block);
    caps::ReadExifThumbnail(bytes.data(), bytes.size(), &block);
    caps::KitBufferDestroy(block);
    int orientation = 0;
    caps::ReadExifOrientation(bytes.data(), bytes.size(), &orientation);
  }
  int width = 0, height = 0;
  const caps::KitResult sized = caps::ReadPictureSize(bytes.data(), bytes.size(), format, &width, &height);
  if (sized == caps::CERR_OK && uint64_t(width) * uint64_t(height) > caps::kMaxKitPixels) __builtin_trap();
  std::unique_ptr<caps::KitSession> session;
  if (caps::KitSession::OpenMemory(bytes.data(), bytes.size(), format, nullptr, &session) != caps::CERR_OK) return 0;
  std::vector<uint8_t> pixels;
  session->Render(Target(&pixels, 64, 48));
  session->EnableRotation();
  session->SetRotation(1);
  if (width >= 20 && height >= 20) session->SetCrop(width / 4, height / 4, height / 2, width / 2);
  std::unique_ptr<caps::KitRenderTask> task;
  if (session->StartRender(Target(&pixels, 30, 40), &task) == caps::CERR_OK) {
    while (task->Step() == caps::CERR_OK) {
    }
  }
  return 0;
}
