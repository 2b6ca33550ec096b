// PixelRows.h - rows of 8-bit-per-channel pixels in memory, as the texture path reads and writes
// them whoever holds them (a bitmap of the image library, or a plain buffer): B, G, R (, A) bytes,
// rows `pitch` bytes apart and counted as the image library counts its scanlines, row 0 being the
// picture's bottom row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel7 {

struct PixelRows {
  uint8_t* first = nullptr;  // row 0
  ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;

  uint8_t* Row(int i) const { return first + pitch * i; }
};

}  // namespace tessel7
