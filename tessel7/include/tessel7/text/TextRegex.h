// TextRegex.h - a regular expression (Perl syntax) searched in UTF-16 text.
// PCRE2's 16-bit library reads the pattern and the text as they are, so matches come back in UTF-16
// units with no copy of the text. Character classes ("\w", "\d", "\s") are ASCII's, whatever the
// process's locale; a text with broken surrogates is searched all the same (they match nothing). A
// pattern that does not compile finds nothing. The work of all the highlight searches of a frame is
// bounded, whatever the patterns and the texts, and however many texts have highlights: they share
// the frame's Budget of steps (an item of a pattern tried at a place of a text, or a character it
// reads), counted over every place a match is tried, which is whole again as each rendering pass
// begins. A search that spends the rest of it ends with the matches found so far, and the searches
// after it in the frame find nothing. A search that passes the matcher's own limits on one try (its
// backtracking and nesting) ends too, and the others go on with the steps left. Every search cut
// short is traced, and no exception leaves this class. Exported for the tests that count a frame's
// steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class TESSEL7_API TextRegex {
 public:
  struct Match {
    size_t start, length;  // UTF-16 units
  };

  // The steps searches may take together: far more than the link patterns need on the longest
  // texts, far less than would stall a frame.
  class Budget {
   public:
    static constexpr uint64_t kSteps = 4'000'000;

    // The budget of the frame under way, which every highlighting takes its steps from (UI thread
    // only).
    static Budget& OfFrame();
    // Whole again, as a frame begins.
    void Renew() { m_used = 0; }
    bool Whole() const { return m_used == 0; }
    bool Spent() const { return m_used == kSteps; }
    uint64_t Used() const { return m_used; }

   private:
    friend class TextRegex;
    uint64_t m_used = 0;    // kSteps: spent, and the searches after it find nothing
    size_t m_position = 0;  // where the last step read the text
  };

  explicit TextRegex(std::u16string_view pattern);
  ~TextRegex();
  TextRegex(const TextRegex&) = delete;
  TextRegex& operator=(const TextRegex&) = delete;

  bool IsValid() const { return m_compiled != nullptr; }
  // At most `limit` matches, each search starting where the previous match ended (one character
  // later after an empty match), within what is left of the budget; nothing once it is spent.
  std::vector<Match> Search(std::u16string_view text, size_t limit, Budget& budget) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> m_compiled;
};

}  // namespace tessel7
