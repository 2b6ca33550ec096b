// pictures.h - writing a 16-bit 5-6-5 bitmap (as the drawing service makes them) to a PNG file, so
// a program can show a person what it drew without a display. PNG through libpng.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace platform::pictures {

// Writes the bitmap (rows top-down, `stride` bytes apart) as an 8-bit RGB PNG at a host path. False,
// with the reason in `error`, for an empty bitmap, a stride shorter than a row, or a file that
// can't be written (a partial file is removed).
PLATFORM_API bool WritePng565(const std::string& hostPath, const uint16_t* bits, int32_t width, int32_t height,
                              int32_t stride, std::string* error);

}  // namespace platform::pictures
