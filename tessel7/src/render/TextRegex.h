// TextRegex.h - a regular expression (Perl syntax) searched in UTF-16 text.
// PCRE2's 16-bit library reads the pattern and the text as they are, so matches come back in UTF-16
// units with no copy of the text. Character classes ("\w", "\d", "\s") are ASCII's, whatever the
// process's locale; a text with broken surrogates is searched all the same (they match nothing). A
// pattern that does not compile finds nothing. The work of the searches of one highlighting of a
// text is bounded, whatever the pattern and the text: they share a Budget of steps (an item of the
// pattern tried at a place of the text, or a character it reads), counted over every place a match
// is tried. A search that spends the rest of it ends with the matches found so far, and the
// highlighting is given up: its later searches find nothing. A search that passes the matcher's own
// limits on one try (its backtracking and nesting) ends too, and the others go on with the steps
// left. Both are traced, and no exception leaves this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tessel7 {

class TextRegex {
 public:
  struct Match {
    size_t start, length;  // UTF-16 units
  };

  // The steps the searches of one highlighting may take together: far more than the link patterns
  // need on the longest text, far less than would stall a frame.
  class Budget {
   public:
    static constexpr uint64_t kSteps = 4'000'000;

   private:
    friend class TextRegex;
    uint64_t m_used = 0;    // kSteps: spent, and the highlighting given up
    size_t m_position = 0;  // where the last step read the text
  };

  explicit TextRegex(std::u16string_view pattern);
  ~TextRegex();
  TextRegex(const TextRegex&) = delete;
  TextRegex& operator=(const TextRegex&) = delete;

  bool IsValid() const { return m_compiled != nullptr; }
  // At most `limit` matches, each search starting where the previous match ended (one character
  // later after an empty match), within what is left of the budget; nothing once it is given up.
  std::vector<Match> Search(std::u16string_view text, size_t limit, Budget& budget) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> m_compiled;
};

}  // namespace tessel7
