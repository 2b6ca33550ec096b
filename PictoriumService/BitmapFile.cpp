// BitmapFile.cpp - writing an in-memory bitmap file of 5-6-5 rows.
#include "BitmapFile.h"

#include <cstring>

#include "CountedAlloc.h"

namespace {

// 14 bytes of file header, 40 of information header and 12 for the three colour masks. It must
// equal what is written below, since it is also the stored offset of the rows.
constexpr uint32_t kHeaderBytes = 66;

// Storing byte by byte gives little-endian order on any host and needs no alignment, which the
// fields after the two-byte signature lack.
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

bool WriteBitmapFile(int width, int height, const uint8_t* pixels, uint32_t coloursUsed, const char16_t* source,
                     int line, uint8_t** bitmap, uint32_t* size) {
  *bitmap = nullptr;
  *size = 0;
  if (width <= 0 || height <= 0 || !pixels) return false;
  // A width of 3 gives 6 bytes, rounded up to 8.
  const uint64_t stride = (uint64_t(width) * 2 + 3) & ~uint64_t{3};
  const uint64_t imageBytes = stride * uint64_t(height);
  const uint64_t total = imageBytes + kHeaderBytes;
  // The file's size field has 32 bits; the 64-bit sums let this test see the true total.
  if (total > UINT32_MAX) return false;
  auto* file = static_cast<uint8_t*>(CountedAllocGuarded(static_cast<size_t>(total), source, line));
  if (!file) return false;
  uint8_t* at = file;
  *at++ = 'B';
  *at++ = 'M';
  at = Put32(at, static_cast<uint32_t>(total));
  at = Put32(at, 0);  // two reserved words
  at = Put32(at, kHeaderBytes);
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
    // Source rows must carry the same padding, as whole strides are copied. Row 0 lands last.
    std::memcpy(at + stride * (height - 1 - y), pixels + stride * y, static_cast<size_t>(stride));
  }
  *bitmap = file;
  *size = static_cast<uint32_t>(total);
  return true;
}
