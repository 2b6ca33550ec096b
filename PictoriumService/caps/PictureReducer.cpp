// PictureReducer.cpp - block sums of a picture's pixels, and their means.
#include "caps/PictureReducer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace caps {
namespace {

// Blocks of at most 4096 x 4096 keep a block's sum of 8-bit values within 32 bits.
constexpr int kMaxFactor = 4096;

}  // namespace

// For an extent of 1000 and a need of 300 this gives 999 / 299 = 3, which leaves 334 pixels, where
// 4 would leave only 250. A need larger than the extent makes the quotient 0, raised to 1, so
// nothing is ever enlarged.
int PictureReducer::FactorFor(int extent, int need) {
  if (extent <= 1) return 1;
  if (need <= 1) return extent;
  // ceil(extent / f) >= need  <=>  extent > (need - 1) * f
  return std::max(1, (extent - 1) / (need - 1));
}

KitResult PictureReducer::Start(int width, int height, int factorX, int factorY) {
  if (width <= 0 || height <= 0 || factorX <= 0 || factorY <= 0) return CERR_INVALID_PARAMETER;
  m_width = width;
  m_height = height;
  m_factorX = std::min({factorX, width, kMaxFactor});
  m_factorY = std::min({factorY, height, kMaxFactor});
  // Rounded up so that a partial block at the edge keeps its own pixel: a width of 10 with a
  // factor of 4 gives 3 columns, the last from 2 pixels.
  m_outWidth = (width + m_factorX - 1) / m_factorX;
  m_outHeight = (height + m_factorY - 1) / m_factorY;
  const size_t values = size_t(m_outWidth) * size_t(m_outHeight) * 3;
  try {
    // Just one of the two planes is filled. Add, AddRow and TakePicture tell the mode by whether
    // m_sums is empty, so the other plane has to be cleared when a reducer is started again.
    if (m_factorX == 1 && m_factorY == 1) {
      m_sums.clear();
      m_rgb.assign(values, 0);
    } else {
      m_rgb.clear();
      m_sums.assign(values, 0);
    }
  } catch (const std::bad_alloc&) {
    return CERR_MEMORY;
  }
  return CERR_OK;
}

// Checks no bounds itself; AddPixels has already kept y and x inside the picture.
void PictureReducer::Add(int y, int x, const uint8_t* pixel) {
  const size_t at = (size_t(y / m_factorY) * size_t(m_outWidth) + size_t(x / m_factorX)) * 3;
  if (m_sums.empty()) {
    std::memcpy(&m_rgb[at], pixel, 3);
    return;
  }
  // A pixel must come only once: a second one would be counted again in the sum, whereas the
  // unreduced plane just overwrites it.
  m_sums[at] += pixel[0];
  m_sums[at + 1] += pixel[1];
  m_sums[at + 2] += pixel[2];
}

void PictureReducer::AddRow(int y, const uint8_t* rgb) {
  if (y < 0 || y >= m_height) return;
  if (m_sums.empty()) {
    std::memcpy(&m_rgb[size_t(y) * size_t(m_width) * 3], rgb, size_t(m_width) * 3);
    return;
  }
  // Each block's part of the row is summed on its own, in registers, then added to the block.
  uint32_t* block = &m_sums[size_t(y / m_factorY) * size_t(m_outWidth) * 3];
  for (int x = 0; x < m_width; x += m_factorX, block += 3) {
    const uint8_t* end = rgb + size_t(std::min(m_factorX, m_width - x)) * 3;
    uint32_t r = 0, g = 0, b = 0;
    for (; rgb != end; rgb += 3) r += rgb[0], g += rgb[1], b += rgb[2];
    block[0] += r;
    block[1] += g;
    block[2] += b;
  }
}

void PictureReducer::AddPixels(int y, int first, int step, const uint8_t* rgb, int count) {
  if (y < 0 || y >= m_height || first < 0 || step <= 0) return;
  for (int i = 0, x = first; i < count && x < m_width; ++i, x += step, rgb += 3) Add(y, x, rgb);
}

void PictureReducer::TakePicture(KitVector<uint8_t>* rgb) {
  if (m_sums.empty()) {
    rgb->swap(m_rgb);
    m_rgb.clear();
    return;
  }
  rgb->resize(m_sums.size());
  for (int by = 0; by < m_outHeight; ++by) {
    const uint32_t rows = uint32_t(std::min(m_factorY, m_height - by * m_factorY));
    for (int bx = 0; bx < m_outWidth; ++bx) {
      // The pixels the block really covers, so the smaller blocks at the right and bottom edges
      // aren't darkened.
      const uint32_t area = rows * uint32_t(std::min(m_factorX, m_width - bx * m_factorX));
      const size_t at = (size_t(by) * size_t(m_outWidth) + size_t(bx)) * 3;
      // Half the area is added to round to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
      // Even a full white block of 4096 x 4096 stays within 32 bits with that half added.
      for (int c = 0; c < 3; ++c) (*rgb)[at + c] = uint8_t((m_sums[at + c] + area / 2) / area);
    }
  }
  m_sums.clear();
  m_sums.shrink_to_fit();
}

}  // namespace caps
