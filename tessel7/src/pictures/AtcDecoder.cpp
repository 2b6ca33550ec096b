// AtcDecoder.cpp - ATC RGB and ATC explicit-alpha blocks to RGBA rows.
#include "tessel7/pictures/AtcDecoder.h"

#include <algorithm>

namespace Qualcomm {

namespace {

struct Rgb {
  int r, g, b;
};

int Expand(int value, int bits) { return (value << (8 - bits)) | (value >> (2 * bits - 8)); }

// The block's four colours. Colour 0 is 5-5-5 with its top bit choosing the mode: clear, the
// palette runs from colour 0 to colour 1 in thirds; set, it is black, colour 0 less a quarter of
// colour 1, colour 0, colour 1.
void Palette(const uint8_t* block, Rgb palette[4]) {
  int c0 = block[0] | block[1] << 8;
  int c1 = block[2] | block[3] << 8;
  Rgb a{Expand((c0 >> 10) & 0x1F, 5), Expand((c0 >> 5) & 0x1F, 5), Expand(c0 & 0x1F, 5)};
  Rgb b{Expand((c1 >> 11) & 0x1F, 5), Expand((c1 >> 5) & 0x3F, 6), Expand(c1 & 0x1F, 5)};
  if ((c0 & 0x8000) == 0) {
    palette[0] = a;
    palette[1] = {(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3};
    palette[2] = {(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3};
    palette[3] = b;
  } else {
    palette[0] = {0, 0, 0};
    palette[1] = {std::max(0, a.r - b.r / 4), std::max(0, a.g - b.g / 4), std::max(0, a.b - b.b / 4)};
    palette[2] = a;
    palette[3] = b;
  }
}

}  // namespace

std::vector<uint8_t> AtcDecoder::Decode(bool explicitAlpha, int32_t width, int32_t height, const uint8_t* blocks) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const int blockBytes = explicitAlpha ? 16 : 8;
  const uint8_t* block = blocks;
  for (int32_t by = 0; by < height; by += 4) {
    for (int32_t bx = 0; bx < width; bx += 4, block += blockBytes) {
      const uint8_t* colour = explicitAlpha ? block + 8 : block;
      Rgb palette[4];
      Palette(colour, palette);
      uint32_t indexes = colour[4] | colour[5] << 8 | colour[6] << 16 | static_cast<uint32_t>(colour[7]) << 24;
      for (int i = 0; i < 16; ++i) {
        int32_t x = bx + i % 4;
        int32_t y = by + i / 4;
        if (x >= width || y >= height) continue;
        const Rgb& c = palette[(indexes >> (2 * i)) & 3];
        uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        out[0] = static_cast<uint8_t>(c.r);
        out[1] = static_cast<uint8_t>(c.g);
        out[2] = static_cast<uint8_t>(c.b);
        int alpha = explicitAlpha ? (block[i / 2] >> (4 * (i % 2))) & 0xF : 0xF;
        out[3] = static_cast<uint8_t>(alpha * 17);
      }
    }
  }
  return rgba;
}

}  // namespace Qualcomm
