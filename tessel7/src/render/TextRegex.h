// TextRegex.h - a regular expression (Perl syntax) searched in UTF-16 text.
// PCRE2's 16-bit library reads the pattern and the text as they are, so matches come back in UTF-16
// units with no copy of the text. Character classes ("\w", "\d", "\s") are ASCII's, whatever the
// process's locale; a text with broken surrogates is searched all the same (they match nothing). A
// pattern that does not compile finds nothing; a search that passes the limits of its work (the
// pattern's backtracking and nesting on that text) ends with the matches found so far. Both are
// traced, and no exception leaves this class.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tessel7 {

class TextRegex {
 public:
  struct Match {
    size_t start, length;  // UTF-16 units
  };

  explicit TextRegex(std::u16string_view pattern);
  ~TextRegex();
  TextRegex(const TextRegex&) = delete;
  TextRegex& operator=(const TextRegex&) = delete;

  bool IsValid() const { return m_compiled != nullptr; }
  // At most `limit` matches, each search starting where the previous match ended (one character
  // later after an empty match).
  std::vector<Match> Search(std::u16string_view text, size_t limit) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> m_compiled;
};

}  // namespace tessel7
