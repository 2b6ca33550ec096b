// font_faces_fuzz.cpp - libFuzzer target: any bytes as a font file of the device, whose faces are
// listed as the graphics service lists those of "\windows\": FreeType opens each face in turn and
// the family name is read from the name table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FontFace.h"

namespace {

// A file of its own, removed when the process ends.
struct TempFile {
  TempFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "t7font.XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    path = pattern;
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string path;
};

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
  static const TempFile file;
  {
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  volatile unsigned sum = 0;  // every unit of every name is read
  for (const auto& face : platform::gdi::detail::FontFace::OfFile(Library(), file.path))
    for (char16_t unit : face.family) sum = sum + unit + face.bold + face.italic;
  return 0;
}
