// FreeImageLibrary.cpp - loading the image library and finding its functions, or the answers of a
// failed call in their place.
#include "tessel7/pictures/FreeImageLibrary.h"

#include <string>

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
  Load(
      kLibrary, u"image library",
      [this](platform::library::Handle library, std::string& missing) {
#define T7_FREEIMAGE_FIND(name) FindEntry(library, "FreeImage_" #name, name, missing);
        T7_FREEIMAGE_FUNCTIONS(T7_FREEIMAGE_FIND)
#undef T7_FREEIMAGE_FIND
      },
      [this] {
#define T7_FREEIMAGE_FAIL(name) FailEntry(name);
        T7_FREEIMAGE_FUNCTIONS(T7_FREEIMAGE_FAIL)
#undef T7_FREEIMAGE_FAIL
      });
  // Its own start counts nested starts; the engine's is the one that lasts.
  if (Loaded()) Initialise(FALSE);
}

}  // namespace tessel7
