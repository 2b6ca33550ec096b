// TestPictures.h - pictures made by the album's tests: an asymmetric picture of four coloured
// quarters in every format the imaging kit reads, JPEG segments (Exif, quick view) spliced into a
// JPEG by hand, and short Motion JPEG videos.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "caps/KitResult.h"

namespace albumtest {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  int r, g, b;
};
// The quarters: red top left, green top right, blue bottom left, white bottom right.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// A width x height picture of the four quarters, encoded in the kit's format (JPEG at quality 95).
Bytes QuartersPicture(caps::KitFormat format, int width, int height);
// The same picture as 5-6-5 pixels with the given stride (padding bytes 0).
Bytes QuartersRgb565(int width, int height, int stride);
// A JPEG of one colour.
Bytes PlainJpeg(int width, int height, Rgb colour);

// A short video: an AVI file of Motion JPEG frames of the given colours, at 10 frames a second.
Bytes MjpegAvi(int width, int height, const std::vector<Rgb>& frames);

// Inserts a segment right after a JPEG's start of image.
Bytes SpliceAfterStart(const Bytes& jpeg, const Bytes& segment);
// An APP1 Exif segment with an orientation (none when 0) and a thumbnail (none when empty).
Bytes ExifSegment(int orientation, const Bytes& thumbnail);
// An APP4 segment with "SCALADO" data carrying a "SPMO" block.
Bytes QuickViewSegment();

// The colour of a 5-6-5 pixel at (x, y) of rows with the given stride, widened to 8 bits a channel.
Rgb PixelAt(const uint8_t* pixels, int stride, int x, int y);
// Whether two colours are within `tolerance` in every channel.
bool Near(Rgb a, Rgb b, int tolerance);
std::string ToString(Rgb c);

}  // namespace albumtest
