// Utf16File.cpp - UTF-16 text files for tests.
#include "support/Utf16File.h"

namespace t7test {

std::string Utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace t7test
