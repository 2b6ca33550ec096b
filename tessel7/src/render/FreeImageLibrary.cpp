// FreeImageLibrary.cpp - loading the image library and finding its functions, or the answers of a
// failed call in their place.
#include "FreeImageLibrary.h"

#include <string>

#include "../foundation/LibraryEntries.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace tessel7 {

// A failed call that names a format names the unknown one.
template <>
struct FailedResult<FREE_IMAGE_FORMAT> {
  static FREE_IMAGE_FORMAT Value() { return FIF_UNKNOWN; }
};

namespace {

// The library's name as the system's loader knows it (its shared-object name).
constexpr char16_t kLibrary[] = u"libfreeimage.so.3";

}  // namespace

const FreeImageLibrary& FreeImageLibrary::Get() {
  static const FreeImageLibrary library;
  return library;
}

FreeImageLibrary::FreeImageLibrary() {
  m_handle = platform::library::Load(kLibrary);
  std::string missing;
  if (m_handle) {
#define T7_FREEIMAGE_FIND(name) FindEntry(m_handle, "FreeImage_" #name, name, missing);
    T7_FREEIMAGE_FUNCTIONS(T7_FREEIMAGE_FIND)
#undef T7_FREEIMAGE_FIND
    if (!missing.empty()) {
      platform::DebugOutput(u"The image library lacks " + platform::Utf8ToUtf16(missing) + u"\n");
    }
  }
  m_loaded = m_handle && missing.empty();
  if (!m_loaded) {
#define T7_FREEIMAGE_FAIL(name) FailEntry(name);
    T7_FREEIMAGE_FUNCTIONS(T7_FREEIMAGE_FAIL)
#undef T7_FREEIMAGE_FAIL
    return;
  }
  // Its own start counts nested starts; the engine's is the one that lasts.
  Initialise(FALSE);
}

}  // namespace tessel7
