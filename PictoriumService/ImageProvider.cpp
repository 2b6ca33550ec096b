// ImageProvider.cpp - the image provider's settings and drawing helpers.
#include "ImageProvider.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "CountedAlloc.h"
#include "PhotoLog.h"
#include "platform/registry.h"

namespace {

std::mutex g_resolutionsLock;
std::optional<uint32_t> g_resolutions;

constexpr uint32_t kBitmapHeaderBytes = 66;

uint8_t* Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  return at + 2;
}

uint8_t* Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  return at + 4;
}

}  // namespace

uint32_t ImageProvider::GetTextureResolutions() {
  namespace reg = platform::registry;
  std::lock_guard<std::mutex> hold(g_resolutionsLock);
  if (!g_resolutions) {
    uint32_t value = 0;
    reg::Key key{};
    long result = reg::OpenKey(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", &key);
    if (result == reg::kSuccess) {
      uint32_t type = 0;
      uint32_t size = sizeof(value);
      result = reg::QueryValue(key, u"rezor_photo_texture_resolutions", &type, &value, &size);
      if (result != reg::kSuccess || size != sizeof(value)) value = 0;
      reg::CloseKey(key);
    }
    PhotoLog(u"rezor_photo_texture_resolutions:%08X  %08X", value, static_cast<uint32_t>(result));
    g_resolutions = value;
  }
  return *g_resolutions;
}

void ImageProvider::ForgetTextureResolutionsForTest() {
  std::lock_guard<std::mutex> hold(g_resolutionsLock);
  g_resolutions.reset();
}

void ImageProvider::DrawWhiteBorder(uint8_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t stride = (size_t(width) * 2 + 3) & ~size_t{3};
  std::memset(pixels, 0xFF, stride);
  std::memset(pixels + stride * (height - 1), 0xFF, stride);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + stride * y;
    row[0] = row[1] = 0xFF;
    row[size_t(width) * 2 - 2] = row[size_t(width) * 2 - 1] = 0xFF;
  }
}

bool ImageProvider::MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap, uint32_t* size) {
  *bitmap = nullptr;
  *size = 0;
  if (width <= 0 || height <= 0 || !pixels) return false;
  *bitmap = WriteBitmapFile(width, height, pixels, 3, u".\\ImageProvider", 1024, size);
  if (!*bitmap) PhotoLog(u"No Memory !!!");
  return *bitmap != nullptr;
}

uint8_t* ImageProvider::WriteBitmapFile(int width, int height, const uint8_t* pixels, uint32_t coloursUsed,
                                        const char16_t* source, int line, uint32_t* size) {
  const uint64_t stride = (uint64_t(width) * 2 + 3) & ~uint64_t{3};
  const uint64_t imageBytes = stride * uint64_t(height);
  const uint64_t total = imageBytes + kBitmapHeaderBytes;
  if (total > UINT32_MAX) return nullptr;
  auto* file = static_cast<uint8_t*>(CountedAllocGuarded(static_cast<size_t>(total), source, line));
  if (!file) return nullptr;
  uint8_t* at = file;
  *at++ = 'B';
  *at++ = 'M';
  at = Put32(at, static_cast<uint32_t>(total));
  at = Put32(at, 0);  // two reserved words
  at = Put32(at, kBitmapHeaderBytes);
  at = Put32(at, 40);
  at = Put32(at, static_cast<uint32_t>(width));
  at = Put32(at, static_cast<uint32_t>(height));  // positive: rows bottom-up
  at = Put16(at, 1);
  at = Put16(at, 16);
  at = Put32(at, 3);  // bit fields
  at = Put32(at, static_cast<uint32_t>(imageBytes));
  at = Put32(at, 0);
  at = Put32(at, 0);
  at = Put32(at, coloursUsed);
  at = Put32(at, 0);
  at = Put32(at, 0xF800);
  at = Put32(at, 0x07E0);
  at = Put32(at, 0x001F);
  for (int y = 0; y < height; ++y) {
    std::memcpy(at + stride * (height - 1 - y), pixels + stride * y, static_cast<size_t>(stride));
  }
  *size = static_cast<uint32_t>(total);
  return file;
}
