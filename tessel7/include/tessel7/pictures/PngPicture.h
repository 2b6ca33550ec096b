// PngPicture.h - PNG files decoded with libpng for the texture path, so that a picture that only
// becomes a texture needs nothing of the image library (FreeImageLibrary.h), which would bring its
// whole stack of codecs into the process. It takes 8-bit RGB and RGBA pictures, interlaced or not,
// without a transparent colour, and holds their pixels exactly as the image library's decoder gives
// them: B, G, R (, A) bytes, the bottom row first, a file gamma (gAMA) corrected for a screen gamma
// of 2.2. Every other PNG (a palette, grey, 16 bits, a transparent colour) and every file libpng
// refuses is not taken, and is left to the image library as before. The caller checks the
// picture's size against its bound (PictureHeader) before decoding, and gives it the file as the
// image library is given it, without the chunks that libpng would inflate whatever their size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessel7/pictures/PixelRows.h"

struct png_struct_def;  // libpng's
struct png_info_def;

namespace tessel7 {

class PngPicture {
 public:
  // Decodes the file held in memory; false, holding nothing, when the picture is not taken.
  bool Decode(const uint8_t* bytes, size_t length);

  bool Empty() const { return m_pixels.empty(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // 3 for RGB, 4 for RGBA.
  int BytesPerPixel() const { return m_bytesPerPixel; }
  PixelRows Rows();

 private:
  // The read proper, between libpng's jump point and its last call: it holds nothing with a
  // destructor of its own, so an error of libpng jumps out of it safely.
  bool Read(png_struct_def* png, png_info_def* info);

  const uint8_t* m_bytes = nullptr;
  size_t m_length = 0;
  size_t m_read = 0;
  std::vector<uint8_t> m_pixels;
  std::vector<uint8_t*> m_rows;  // libpng's row pointers, the top row first
  int m_width = 0;
  int m_height = 0;
  int m_bytesPerPixel = 0;
};

}  // namespace tessel7
