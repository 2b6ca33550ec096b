// LibraryEntries.h - the functions of a library that the engine loads when it first needs it,
// rather than linking it: each is found by its name, and when the library can't be loaded (or lacks
// one of them) every function is given a stand-in that answers as a failed call of the library
// does, whatever it is given, so the code that called it fails cleanly instead of calling nothing.
// A stand-in answers the result type's empty value (null, 0, false); a library whose failures
// answer otherwise for some type says so by specialising FailedResult for it.
#pragma once

#include <string>

#include "platform/debug.h"
#include "platform/library.h"
#include "platform/text.h"

namespace tessel7 {

template <class Result>
struct FailedResult {
  static Result Value() { return Result(); }
};
template <>
struct FailedResult<void> {
  static void Value() {}
};

template <class Function>
struct FailedCall;
template <class Result, class... Arguments>
struct FailedCall<Result (*)(Arguments...)> {
  static Result Answer(Arguments...) { return FailedResult<Result>::Value(); }
};

// Finds the function `symbol` of the library; when it is not there, adds its name to `missing`
// (names separated by commas).
template <class Function>
void FindEntry(platform::library::Handle library, const char* symbol, Function& function, std::string& missing) {
  function = platform::library::SymbolAs<Function>(library, symbol);
  if (!function) missing += (missing.empty() ? "" : ", ") + std::string(symbol);
}

// Puts the stand-in in the function's place.
template <class Function>
void FailEntry(Function& function) {
  function = &FailedCall<Function>::Answer;
}

// What the tables of functions of such libraries share: the library's handle, kept for the life of
// the process, and whether the library was loaded with every function.
class LibraryOnDemand {
 public:
  bool Loaded() const { return m_loaded; }

 protected:
  // Loads the library `name`: `findAll(handle, missing)` finds each function with FindEntry; when
  // the library can't be loaded or lacks one of them (said on the debug output, where `what` names
  // the library), `failAll()` puts each stand-in in place with FailEntry.
  template <class FindAll, class FailAll>
  void Load(const char16_t* name, const char16_t* what, FindAll findAll, FailAll failAll) {
    m_handle = platform::library::Load(name);
    std::string missing;
    if (m_handle) {
      findAll(m_handle, missing);
      if (!missing.empty())
        platform::DebugOutput(u"The " + std::u16string(what) + u" lacks " + platform::Utf8ToUtf16(missing) + u"\n");
    }
    m_loaded = m_handle && missing.empty();
    if (!m_loaded) failAll();
  }

 private:
  bool m_loaded = false;
  platform::library::Handle m_handle = nullptr;
};

}  // namespace tessel7
