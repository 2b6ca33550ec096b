// font_faces_fuzz.cpp - libFuzzer target: any bytes as a font file of the device, whose faces are
// listed as the graphics service lists those of "\windows\" (through FreeType's stream calls over
// reads of the file): FreeType opens each face in turn and the family name is read from the name
// table.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
  platform::host::UniqueFd file(memfd_create("font", MFD_CLOEXEC));
  struct stat info;
  if (!file || (size > 0 && write(file.Get(), data, size) != static_cast<ssize_t>(size)) ||
      fstat(file.Get(), &info) != 0)
    std::abort();
  const platform::gdi::detail::FontFile font(std::move(file), info);
  volatile unsigned sum = 0;  // every unit of every name is read
  for (const auto& face : platform::gdi::detail::FontFace::Of(Library(), font))
    for (char16_t unit : face.family) sum = sum + unit + face.bold + face.italic;
  return 0;
}
