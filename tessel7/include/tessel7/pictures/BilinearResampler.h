// BilinearResampler.h - resizes 24- and 32-bit bitmaps to texture size with FreeImage's bilinear
// filter, in integer arithmetic. The filter is the library's: a triangle one pixel wide, widened by
// the reduction factor when shrinking, centred on each destination pixel mapped back into the
// source, its weights normalised over the source pixels inside the picture. Only the arithmetic
// differs (fixed-point weights, one rounding at the end), so a channel lands within one step of what
// FreeImage_Rescale gives, several times faster: each destination row sums its source rows first, a
// loop over contiguous bytes, then filters that row across.
#pragma once

#include <FreeImage.h>

#include "tessel7/pictures/PixelRows.h"

namespace tessel7 {

class BilinearResampler {
 public:
  // Whether Rescale takes the bitmap: a standard bitmap of 24 or 32 bits per pixel.
  static bool Takes(FIBITMAP* source);
  // A new bitmap of the source's depth and colour masks at width x height; null when the source is
  // not taken, a side is not positive or the bitmap can't be allocated.
  static FIBITMAP* Rescale(FIBITMAP* source, int width, int height);
  // The same filter from rows of 3 or 4 bytes a pixel into rows of the same depth at the target's
  // size (both sides positive).
  static void Resample(const PixelRows& source, const PixelRows& target);
};

}  // namespace tessel7
