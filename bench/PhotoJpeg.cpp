// PhotoJpeg.cpp - the benchmarks' JPEG, made with FreeImage.
#include "PhotoJpeg.h"

#include <FreeImage.h>

// Encodes a synthetic picture in memory on the first call and returns the same bytes afterwards;
// ScaleToCover separately sets how far a decoder may shrink an image.
const std::vector<uint8_t>& PhotoJpeg() {
  static const std::vector<uint8_t> bytes = [] {
    FIBITMAP* picture = FreeImage_Allocate(kPhotoWidth, kPhotoHeight, 24);
    for (int y = 0; y < kPhotoHeight; ++y) {
      BYTE* line = FreeImage_GetScanLine(picture, y);
      for (int x = 0; x < kPhotoWidth; ++x) {
        line[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 255 / kPhotoWidth);
        line[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y * 255 / kPhotoHeight);
        // The exclusive-or gives 0 to 31, so blue runs from 0 to 248 in a pattern that repeats
        // every 32 pixels.
        line[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(((x ^ y) & 31) * 8);
      }
    }
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    FreeImage_SaveToMemory(FIF_JPEG, picture, memory, 90);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    // The acquired pointer belongs to the memory stream, so the bytes are copied before it is
    // closed.
    std::vector<uint8_t> out(data, data + size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(picture);
    return out;
  }();
  return bytes;
}

void ScaleToCover(jpeg_decompress_struct* decoder, unsigned width, unsigned height) {
  decoder->scale_num = 1;
  decoder->scale_denom = 1;
  // Tries the next halving, rounded up. For 480 x 360 from 2048 x 1536, 1024 x 768 and 512 x 384
  // pass but 256 x 192 does not, leaving 1/4.
  while (decoder->scale_denom < 8 &&
         (decoder->image_width + 2 * decoder->scale_denom - 1) / (2 * decoder->scale_denom) >= width &&
         (decoder->image_height + 2 * decoder->scale_denom - 1) / (2 * decoder->scale_denom) >= height) {
    decoder->scale_denom *= 2;
  }
}
