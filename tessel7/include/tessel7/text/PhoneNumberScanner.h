// PhoneNumberScanner.h - finds the phone numbers written in a text, for the links of text nodes.
// A number starts at a digit or "+" and runs on over digits and the separators people write
// between them (line feeds, "-", "(" and ")"; a space only while the number is still short); it
// keeps its digits and a formatted form with "-" for every separator. Numbers of fewer than 3 or
// more than 16 digits are dropped. A short number written soon after another one, in a context
// that speaks of a code ("code", "pass", "pin" and their words in other languages), is that
// number's extension and no number of its own; a long international number loses the trunk "0"
// written right after its country calling code. At most 1000 numbers are returned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessel7/foundation/Export.h"

namespace tessel7 {

struct PhoneNumber {
  int32_t startPos = 0;    // of its first character in the text
  int32_t digitCount = 0;  // a leading "+" counts as one
  int32_t orgLen = 0;      // characters it takes in the text
  std::u16string digits;
  std::u16string formatted;  // the digits with "-" for each separator, a leading "+" kept
  bool plus = false;
  std::u16string extension;  // digits with a "#" or "*" sign written before or after them
};

class TESSEL7_API PhoneNumberScanner {
 public:
  static constexpr size_t kMaxNumbers = 1000;
  // The numbers of the text in text order; minLength is the shortest number of its own
  // ("MinPhoneNumberLength").
  static std::vector<PhoneNumber> Scan(std::u16string_view text, int minLength);
};

}  // namespace tessel7
