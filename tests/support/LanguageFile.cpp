// LanguageFile.cpp - XLIFF documents as language-file bytes.
#include "support/LanguageFile.h"

namespace t7test {

// Joins a fixed XLIFF head, one line per unit in the given order and a fixed tail, and Utf16File
// turns that text into bytes; an empty list still gives a whole document.
std::u16string Xliff(const std::vector<TransUnit>& units) {
  std::u16string text =
      u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
      u"<xliff version=\"1.2\">\n<file original=\"test\" source-language=\"en-us\">\n<body>\n";
  for (const TransUnit& unit : units)
    text += u"<trans-unit id=\"" + unit.id + u"\"><source>" + unit.source + u"</source></trans-unit>\n";
  return text + u"</body>\n</file>\n</xliff>\n";
}

std::string LanguageFile(const std::vector<TransUnit>& units) { return Utf16File(Xliff(units)); }

}  // namespace t7test
