// FreeImageLibrary.cpp - loading the image library and finding its functions, or the answers of a
// failed call in their place.
#include "FreeImageLibrary.h"

#include <string>
#include <type_traits>

#include "platform/debug.h"
#include "platform/library.h"
#include "platform/text.h"

namespace tessel7 {

namespace {

// The library's name as the system's loader knows it (its shared-object name).
constexpr char16_t kLibrary[] = u"libfreeimage.so.3";

// What a call answers when the library is not there: the unknown format, else nothing, 0 or FALSE.
template <class Function>
struct FailedCall;
template <class Result, class... Arguments>
struct FailedCall<Result (*)(Arguments...)> {
  static Result Answer(Arguments...) {
    if constexpr (std::is_same_v<Result, FREE_IMAGE_FORMAT>) {
      return FIF_UNKNOWN;
    } else if constexpr (!std::is_void_v<Result>) {
      return Result();
    }
  }
};

}  // namespace

const FreeImageLibrary& FreeImageLibrary::Get() {
  static const FreeImageLibrary library;
  return library;
}

FreeImageLibrary::FreeImageLibrary() {
  namespace library = platform::library;
  const library::Handle handle = library::Load(kLibrary);  // kept: the library stays for the process
  std::string missing;
  if (handle) {
#define T7_FREEIMAGE_FIND(name)                                         \
  name = library::SymbolAs<decltype(name)>(handle, "FreeImage_" #name); \
  if (!name) missing += std::string(missing.empty() ? "" : ", ") + "FreeImage_" #name;
    T7_FREEIMAGE_FUNCTIONS(T7_FREEIMAGE_FIND)
#undef T7_FREEIMAGE_FIND
    if (!missing.empty()) {
      platform::DebugOutput(u"The image library lacks " + platform::Utf8ToUtf16(missing) + u"\n");
    }
  }
  m_loaded = handle && missing.empty();
  if (!m_loaded) {
#define T7_FREEIMAGE_FAIL(name) name = &FailedCall<decltype(name)>::Answer;
    T7_FREEIMAGE_FUNCTIONS(T7_FREEIMAGE_FAIL)
#undef T7_FREEIMAGE_FAIL
    return;
  }
  // Its own start counts nested starts; the engine's is the one that lasts.
  Initialise(FALSE);
}

}  // namespace tessel7
