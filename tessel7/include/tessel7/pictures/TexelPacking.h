// TexelPacking.h - 16-bit texels from 24- and 32-bit pictures with ordered dithering.
// Opaque pictures pack to 5-6-5, pictures with alpha to 4-4-4-4. Each channel adds its entry of a
// 16 x 16 dither table before it is cut down, which hides the banding of 16-bit colour; the entry is
// picked by the source scanline (row) and the column counted from the right edge of the row.
#pragma once

#include <cstdint>

#include <FreeImage.h>

#include "tessel7/foundation/Export.h"
#include "tessel7/pictures/PixelRows.h"

namespace tessel7 {

// Exported for the benchmark whose floor packs as the engine does.
class TESSEL7_API TexelPacking {
 public:
  // One texel; `row` is the source scanline, `column` counts from the row's right end (W - 1 - x).
  static uint16_t Pack565(uint8_t blue, uint8_t green, uint8_t red, int row, int column);
  // A row of `width` pixels (B, G, R bytes; B, G, R, A for 4444) from source scanline `row`.
  static void PackRow565(const uint8_t* pixels, int width, int row, uint16_t* texels);
  static void PackRow4444(const uint8_t* pixels, int width, int row, uint16_t* texels);

  // A new 16-bit bitmap of the same size: 24 bits pack to 5-6-5, 32 bits to 4-4-4-4. Its first
  // scanline is the picture's top row, so its bits upload as GL expects them. Null for another
  // depth or when the bitmap can't be allocated.
  static FIBITMAP* PackDithered(FIBITMAP* source);
  // The same from rows of 3 or 4 bytes a pixel into `texels`: the picture's top row first, each row
  // `stride` texels after the one before.
  static void PackDithered(const PixelRows& source, uint16_t* texels, size_t stride);
};

}  // namespace tessel7
