// FontFace.h - a face of a font file as the graphics service finds it among the device's fonts
// (internal to the platform library): its family name, from the file's name table (the Microsoft
// family record, UTF-16 big-endian) else as FreeType reads it, and its style.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gdi::detail {

struct FontFace {
  std::u16string family;
  bool bold = false;
  bool italic = false;

  // Every face of a font file's bytes, in the order of their indexes; none for a file that FreeType
  // can't open.
  static std::vector<FontFace> OfMemory(FT_Library library, const uint8_t* bytes, size_t size);
};

}  // namespace platform::gdi::detail
