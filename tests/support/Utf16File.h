// Utf16File.h - the bytes of a UTF-16 text file as the system writes them: little-endian units
// behind the byte-order signature FF FE (script files, language files, scene XML).
#pragma once

#include <string>
#include <string_view>

namespace t7test {

std::string Utf16File(std::u16string_view text);

}  // namespace t7test
