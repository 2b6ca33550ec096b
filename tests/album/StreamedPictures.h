// StreamedPictures.h - pictures the album's tests write a row at a time with libjpeg, libpng and
// libtiff, so that a test can make a 48-megapixel picture without holding its pixels: the four
// quarters of TestPictures.h, CMYK and YCCK JPEGs, and small files whose headers claim huge sizes.
#pragma once

#include "TestPictures.h"

namespace albumtest {

// The quarters (red, green, blue, white) as a JPEG (quality 90), an 8-bit RGB PNG (interlaced when
// asked) or an LZW-compressed TIFF of strips.
Bytes StreamedQuarters(caps::KitFormat format, int width, int height, bool interlaced = false);

// The quarters red, green, blue and grey (no colour ink, half black) as a four-channel JPEG: CMYK
// or YCCK as stored, with Adobe's marker and its inverted values (255 is no ink), or CMYK without
// the marker and with plain values.
enum class InkForm { kAdobeCmyk, kAdobeYcck, kPlainCmyk };
Bytes InkJpeg(InkForm form, int width, int height);
constexpr Rgb kGrey{128, 128, 128};

// A progressive JPEG of a few hundred bytes whose frame header claims width x height.
Bytes ProgressiveJpegClaiming(int width, int height);

}  // namespace albumtest
