// FontFace.h - a face of a font file as the graphics service finds it among the device's fonts
// (internal to the platform library): its family name, from the file's name table (the Microsoft
// family record, UTF-16 big-endian) else as FreeType reads it, and its style.
#pragma once

#include <string>
#include <vector>

#include "FontFile.h"

namespace platform::gdi::detail {

struct FontFace {
  std::u16string family;
  bool bold = false;
  bool italic = false;

  // Every face of a font file, in the order of their indexes; none for a file that FreeType can't open.
  static std::vector<FontFace> Of(FT_Library library, const FontFile& file);
};

}  // namespace platform::gdi::detail
