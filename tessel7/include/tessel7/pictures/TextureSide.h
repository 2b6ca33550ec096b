// TextureSide.h - the side of the texture that a side of a picture becomes: a power of two, at most
// 512. The picture checks reckon a picture's texture with it before it is decoded, and the image
// uploads at it (Image::TextureSide).
#pragma once

#include <algorithm>
#include <cstdint>

namespace tessel7::pictures {

constexpr int kMaxTextureSide = 512;

// n when it is a power of two (or 0); else the next power of two above it.
constexpr int NextPowerTwo(int n) {
  uint32_t v = static_cast<uint32_t>(n);
  if ((v & (v - 1)) == 0) return n;
  --v;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int>(v + 1);
}

constexpr int TextureSide(int n) { return NextPowerTwo(std::min(n, kMaxTextureSide)); }

}  // namespace tessel7::pictures
