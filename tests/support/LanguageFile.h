// LanguageFile.h - language files written by tests.
// Builds an XLIFF document of string ids and texts and returns it as the bytes of a language file:
// little-endian UTF-16 with its byte-order signature. Ids and texts are put in as they are, so a
// test can write entities, inline elements or broken markup into them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/Utf16File.h"

namespace t7test {

struct TransUnit {
  std::u16string id;
  std::u16string source;
};

// <xliff><file><body> with one <trans-unit id=".."><source>..</source></trans-unit> per unit.
std::u16string Xliff(const std::vector<TransUnit>& units);

// Utf16File(Xliff(units)).
std::string LanguageFile(const std::vector<TransUnit>& units);

}  // namespace t7test
