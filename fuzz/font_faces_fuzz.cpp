// font_faces_fuzz.cpp - libFuzzer target: any bytes as a font file of the device, whose faces are
// listed as the graphics service lists those of "\windows\" (from the file's mapped bytes): FreeType
// opens each face in turn and the family name is read from the name table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FontFace.h"

namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) std::abort();
    return made;
  }();
  return library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  volatile unsigned sum = 0;  // every unit of every name is read
  for (const auto& face : platform::gdi::detail::FontFace::OfMemory(Library(), data, size))
    for (char16_t unit : face.family) sum = sum + unit + face.bold + face.italic;
  return 0;
}
