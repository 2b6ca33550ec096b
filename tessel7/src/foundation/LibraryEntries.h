// LibraryEntries.h - the functions of a library that the engine loads when it first needs it,
// rather than linking it: each is found by its name, and when the library can't be loaded (or lacks
// one of them) every function is given a stand-in that answers as a failed call of the library
// does, whatever it is given, so the code that called it fails cleanly instead of calling nothing.
// A stand-in answers the result type's empty value (null, 0, false); a library whose failures
// answer otherwise for some type says so by specialising FailedResult for it.
#pragma once

#include <string>

#include "platform/library.h"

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

}  // namespace tessel7
