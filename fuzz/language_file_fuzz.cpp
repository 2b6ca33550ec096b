// language_file_fuzz.cpp - libFuzzer target: arbitrary bytes as a language file.
// The bytes are written to a file under a temporary device root, loaded into a table, and the table
// linked into a locale that replaces the references of a text from it (the strings of a file may
// refer to each other, or to themselves).
#include <cstdint>
#include <fstream>
#include <string>

#include <boost/make_shared.hpp>

#include "platform/files.h"
#include "TempFolder.h"
#include "tessel7/text/Language.h"
#include "tessel7/text/Locale.h"

namespace {

// The device root of the run.
const std::string& Root() {
  static const fuzz::TempFolder root("t7language");
  return root.Path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::files::SetDeviceRoot(Root());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream file(Root() + "/language.xml", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto language = boost::make_shared<tessel7::Language>();
  language->Load(u"\\language.xml");
  tessel7::Locale locale;
  locale.Link(language);
  locale.ProcessString(Bstrlib::BString(u"[[id]] [[name]]"));
  return 0;
}
