// pictures.cpp - 5-6-5 bitmaps to PNG files with libpng.
#include "platform/pictures.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::pictures {
namespace {

// One row widened to 8 bits a channel, each channel's top bits repeated into its low bits.
void WidenRow(const uint16_t* row, int32_t width, std::vector<uint8_t>* out) {
  out->resize(size_t(width) * 3);
  for (int32_t x = 0; x < width; ++x) {
    const uint16_t p = row[x];
    // Repeating the top bits makes the range reach both ends: red 31 gives 248 | 7 = 255 and 0
    // stays 0, while a middle value such as 16 gives 128 | 4 = 132. Green has six bits, so it
    // shifts by 2 and 4 instead, and 63 gives 252 | 3 = 255.
    const uint8_t r = uint8_t((p >> 11) & 0x1F), g = uint8_t((p >> 5) & 0x3F), b = uint8_t(p & 0x1F);
    (*out)[size_t(x) * 3] = uint8_t(r << 3 | r >> 2);
    (*out)[size_t(x) * 3 + 1] = uint8_t(g << 2 | g >> 4);
    (*out)[size_t(x) * 3 + 2] = uint8_t(b << 3 | b >> 2);
  }
}

// Writes the rows; false when libpng or the file reports an error.
bool Encode(FILE* file, const uint16_t* bits, int32_t width, int32_t height, int32_t stride) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures, since info stays null when png is null; the destroy call accepts a null
  // png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> row;
  // An error inside any later libpng call jumps back here with a nonzero result. The row buffer is
  // constructed above this point so that the jump does not skip its destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    // The stride counts bytes, not pixels, so the row's address is worked out on a byte pointer.
    WidenRow(reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(bits) + size_t(y) * size_t(stride)),
             width, &row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng565(const std::string& hostPath, const uint16_t* bits, int32_t width, int32_t height, int32_t stride,
                 std::string* error) {
  if (!bits || width <= 0 || height <= 0 || stride < width * 2) {
    *error = "no picture to write to " + hostPath;
    return false;
  }
  FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (!file) {
    *error = "could not write " + hostPath + ": " + std::strerror(errno);
    return false;
  }
  const bool encoded = Encode(file, bits, width, height, stride);
  // Closing flushes what stdio still buffers, so a full disk may show only here; the file is
  // closed even when encoding failed.
  const bool closed = std::fclose(file) == 0;
  if (encoded && closed) return true;
  *error = "could not write " + hostPath;
  // A partly written picture is not left behind.
  std::remove(hostPath.c_str());
  return false;
}

}  // namespace platform::pictures
