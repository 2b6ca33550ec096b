// NearestName.h - "did you mean ...?" for a misspelt name: of the names that could have been meant
// (the members of a script object's class, the properties of a scene object), the one fewest edits
// away from the name as written. An edit adds, drops or changes one character, or swaps two
// neighbours; a change of case is an edit too. A name of up to four characters may be one edit
// away, a longer one two.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tessel7/foundation/Export.h"

class TESSEL7_API NearestName {
 public:
  explicit NearestName(std::u16string_view written);

  // Weighs one name that could have been meant.
  void Offer(std::u16string_view candidate);
  // The nearest name offered within reach (the first offered among the nearest); empty when none
  // was, or when the name written was among them.
  const std::u16string& Best() const { return m_best; }

 private:
  std::u16string m_written;
  size_t m_reach;         // the most edits a name meant may be away
  size_t m_bestEdits;     // the edits of m_best, or more than m_reach
  std::u16string m_best;
};
