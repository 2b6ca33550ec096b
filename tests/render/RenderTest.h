// RenderTest.h - the fixture of the image and texture tests: the calling thread is the UI thread
// with a headless GL context current, the device root is a fresh folder, and the texture caches and
// the deletion queue start and end empty. Also makes the picture fixtures (bitmaps encoded by
// FreeImage into the formats it writes, and DDS files by hand).
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "support/HeadlessGL.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/render/CompressedTextureCache.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/scene/Movie.h"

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

  // An uncompressed 32-bit DDS file (the image library reads DDS but does not write it): the "DDS "
  // magic, the 124-byte header and the pixels as B, G, R, A bytes, top row first.
  template <typename F>
  static std::vector<uint8_t> Dds(int width, int height, F colour) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t word) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    };
    put(0x20534444);  // "DDS "
    const uint32_t header[31] = {124, 0x100F, uint32_t(height), uint32_t(width), uint32_t(width) * 4, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,  // pixel format
                                 0x1000, 0, 0, 0, 0};
    for (uint32_t word : header) put(word);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) put(0xFF000000u | colour(x, y));
    }
    return bytes;
  }

  HeadlessGL m_gl;
  TempDeviceRoot m_root;

 private:
  uint32_t m_previousUiThread = 0;
};

}  // namespace t7test
