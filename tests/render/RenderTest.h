// RenderTest.h - the fixture of the image and texture tests: the calling thread is the UI thread
// with a headless GL context current, the device root is a fresh folder, and the texture caches and
// the deletion queue start and end empty. Also makes the picture fixtures (bitmaps encoded by
// FreeImage into PNG, JPEG, BMP or GIF bytes).
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "support/HeadlessGL.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/CompressedTextureCache.h"
#include "tessel7/Movie.h"
#include "tessel7/ResourceCache.h"

namespace t7test {

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : m_gl(64, 64) {
    m_previousUiThread = tessel7::Movie::g_dwThreadId;
    tessel7::Movie::g_dwThreadId = platform::CurrentThreadId();
    DrainDeletionQueue();
  }
  ~RenderTest() override {
    tessel7::ResourceCache::Destroy();
    tessel7::CompressedTextureCache::Destroy();
    DrainDeletionQueue();
    tessel7::Movie::g_dwThreadId = m_previousUiThread;
  }

  static void DrainDeletionQueue() {
    while (tessel7::Movie::DeleteQueuedTextures() != 0) {
    }
  }

  // Writes a file under the device root ("t/a.png" is "\t\a.png").
  void WriteFile(const std::string& relativePath, const std::vector<uint8_t>& bytes) const {
    m_root.Write(relativePath, std::string(bytes.begin(), bytes.end()));
  }

  // A 24-bit picture whose pixel (x, y), y counted from the top, is `colour(x, y)` as 0xRRGGBB.
  template <typename F>
  static FIBITMAP* Picture24(int width, int height, F colour) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    for (int y = 0; y < height; ++y) {
      BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const uint32_t rgb = colour(x, y);
        line[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(rgb >> 16);
        line[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(rgb >> 8);
        line[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(rgb);
      }
    }
    return bitmap;
  }

  // The bitmap encoded as a file of that format (the bitmap is freed).
  static std::vector<uint8_t> Encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0) {
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    FreeImage_SaveToMemory(format, bitmap, memory, flags);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    std::vector<uint8_t> bytes(data, data + size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
  }

  HeadlessGL m_gl;
  TempDeviceRoot m_root;

 private:
  uint32_t m_previousUiThread = 0;
};

}  // namespace t7test
