// PictureHeader.h - what a picture file says about itself before any decoder sees it: its format
// and the size of the bitmap a decoder would allocate for it. The image loads hand a file to the
// image library only when the library reads its format (QTC texture files by their magic) and its
// size passes the checks below, so a lying or truncated header can't make the decoder allocate or
// read what the file does not hold. PNG, JPEG, BMP, GIF and DDS headers are read here, with their
// truncation checks; the other formats are sized by the library's own header-only load, and a format
// that can't be sized before decoding is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel7 {

struct PictureHeader {
  // Largest bitmap the engine decodes, in pixels (64 Mi: a 8192 x 8192 picture).
  static constexpr uint64_t kMaxPixels = uint64_t{64} * 1024 * 1024;

  enum class Status {
    Ok,
    Unknown,    // no format the image library reads
    Truncated,  // the format is known, its size fields or pixels are not all there
    BadSize,    // a side of 0, or more than kMaxPixels pixels
    Unsized,    // a format whose size can't be learnt without decoding it
  };

  // FreeImage's format number (FIF_PNG, ...; the QTC plug-in's number for QTC files), -1 when unknown.
  int format = -1;
  // The picture's size; 0 x 0 for QTC files, whose levels their own loader checks.
  uint32_t width = 0;
  uint32_t height = 0;

  // Reads the header from the first bytes of a file (the whole file is best: a JPEG's size can come
  // late). `qtcFormat` is the number of the QTC plug-in (-1 when it is not registered).
  Status Read(const uint8_t* bytes, size_t length, int qtcFormat);
};

}  // namespace tessel7
