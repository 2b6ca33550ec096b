// KitResult.h - the imaging kit's result codes, file formats and colour formats.
// Every kit operation answers with a KitResult: CERR_OK for success, CRES_TASK_COMPLETE when a
// stepwise render has finished, anything else is a failure (callers log it as a number).
#pragma once

#include <cstdint>

namespace caps {

enum KitResult : int {
  CERR_OK = 0,
  CRES_TASK_COMPLETE = 1,
  CERR_GENERAL_FAILURE = 2,
  CERR_UNSUPPORTED_FORMAT = 3,
  CERR_INVALID_PARAMETER = 4,
  CERR_MEMORY = 5,
  CERR_IO = 6,
  CERR_ITEM_NOT_FOUND = 7,
  CERR_CORRUPT_DATA = 8,
};

// File formats the kit decodes.
enum KitFormat : int {
  kFormatUnknown = 0,
  kFormatJpeg = 1,
  kFormatPng = 2,
  kFormatGif = 3,
  kFormatBmp = 4,
  kFormatWbmp = 5,
  kFormatTiff = 6,
};

// Colour formats of uncompressed pixels. Rows run top-down; 5-6-5 pixels are little-endian 16-bit
// words; kColourBgr holds 3 bytes per pixel (blue, green, red), or 4 (with a fourth byte ignored)
// when the stride has room for four per pixel.
constexpr uint32_t kColourBgr = 0x08;
constexpr uint32_t kColourRgb565 = 0x20;
constexpr uint32_t kColourRgb565Target = 0x21;

// Crop rectangles the kit accepts: width and height within these bounds.
constexpr int kMinCropSide = 10;
constexpr int kMaxCropSide = 16383;

// The largest file the kit reads, and the largest block it allocates, in bytes.
constexpr uint64_t kMaxKitBytes = 64ull << 20;
// The largest picture the kit decodes, in pixels (a 48-megapixel photo fits twice): the size is
// read from the header and checked before any decoder allocates for it.
constexpr uint64_t kMaxKitPixels = 100'000'000;
// The most one decoder may hold at once while it decodes such a picture, in bytes (libjpeg's
// coefficients of a progressive JPEG; a strip or tile of a TIFF).
constexpr uint64_t kMaxDecoderBytes = 320ull << 20;

}  // namespace caps
