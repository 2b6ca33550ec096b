// TextRegex.h - a regular expression (boost's perl syntax) searched in UTF-16 text.
// Boost's wide expressions work on wchar_t, which is 32 bits here, so the pattern and each searched
// text are copied into a buffer of wchar_t used for nothing else, and every match is given back in
// UTF-16 units. Character classes ("\w", "\d", "\s") are those of the classic locale, whatever the
// process's locale. A pattern that does not compile finds nothing; so does a search the engine
// abandons as too complex. Both are traced, and no exception leaves this class.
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
  // At most `limit` matches, each search starting where the previous match ended (one unit later
  // after an empty match).
  std::vector<Match> Search(std::u16string_view text, size_t limit) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> m_compiled;
};

}  // namespace tessel7
