// PictureReducer.h - a picture taken in row by row, or pixel by pixel in any order (an interlaced
// picture's passes), and kept reduced: each pixel of the result is the mean of a block of
// factorX x factorY pixels of the picture (the blocks of the last column and row may be smaller).
// So a decoder that cannot scale by itself decodes into memory of the reduced size, never of the
// whole picture. Pixels are RGB, 3 bytes each.
#pragma once

#include <cstdint>

#include "caps/KitMemory.h"
#include "caps/KitResult.h"

namespace caps {

class PictureReducer {
 public:
  // The largest factor that still leaves at least `need` pixels of `extent` (a need of 1 or less
  // lets the whole extent go into one pixel).
  static int FactorFor(int extent, int need);

  // Starts a picture of width x height; CERR_MEMORY when the reduced planes can't be had.
  KitResult Start(int width, int height, int factorX, int factorY);
  int Width() const { return m_outWidth; }
  int Height() const { return m_outHeight; }
  // The factors taken (those asked for, cut to the picture's sides and to 4096).
  int FactorX() const { return m_factorX; }
  int FactorY() const { return m_factorY; }

  // Row y, whole (width pixels).
  void AddRow(int y, const uint8_t* rgb);
  // `count` pixels of row y, at x = first, first + step, ...
  void AddPixels(int y, int first, int step, const uint8_t* rgb, int count);

  // The reduced picture: Width() x Height() RGB pixels, rows top-down. Pixels never added read black.
  void TakePicture(KitVector<uint8_t>* rgb);

 private:
  void Add(int y, int x, const uint8_t* pixel);

  int m_width = 0, m_height = 0;
  int m_factorX = 1, m_factorY = 1;
  int m_outWidth = 0, m_outHeight = 0;
  KitVector<uint8_t> m_rgb;     // a factor of 1 both ways: the pixels as they come
  KitVector<uint32_t> m_sums;   // else the sums of each block's channels
};

}  // namespace caps
