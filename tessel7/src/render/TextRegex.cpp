// TextRegex.cpp - the UTF-16 to wchar_t copy, the compiled expression and the search loop.
#include "TextRegex.h"

#include <boost/regex.hpp>
#include <locale>
#include <string>

#include "platform/text.h"
#include "tessel7/Debug.h"

namespace tessel7 {

namespace {

using Traits = boost::regex_traits<wchar_t, boost::cpp_regex_traits<wchar_t>>;
using WideExpression = boost::basic_regex<wchar_t, Traits>;

// The text as code points, and for each of them (and the end) its offset in UTF-16 units.
struct Wide {
  std::wstring text;
  std::vector<size_t> offsets;
};

// Makes one wchar_t of each surrogate pair: the units 0061 D83D DE00 0062 become three characters
// with offsets 0, 1, 3 and 4. A lone surrogate is kept as a character of its own value.
Wide ToWide(std::u16string_view text) {
  Wide wide;
  wide.text.reserve(text.size());
  wide.offsets.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    wide.offsets.push_back(i);
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      wide.text.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
      ++i;
    } else {
      wide.text.push_back(static_cast<wchar_t>(c));
    }
  }
  // The entry for the end lets Search convert a match that reaches the end of the text.
  wide.offsets.push_back(text.size());
  return wide;
}

// The pattern is copied because a string_view need not end in a null, which %s relies on.
void TraceFailure(const char16_t* what, std::u16string_view pattern, const std::exception& error) {
  Debug::Trace(u"TextRegex: %s \"%s\": %hs\n", what, std::u16string(pattern).c_str(), error.what());
}

}  // namespace

struct TextRegex::Compiled {
  WideExpression expression;
  std::u16string pattern;
};

TextRegex::TextRegex(std::u16string_view pattern) {
  try {
    auto compiled = std::make_unique<Compiled>();
    // Has to come before assign, since imbue discards any expression already compiled.
    compiled->expression.imbue(std::locale::classic());
    compiled->expression.assign(ToWide(pattern).text, boost::regex_constants::perl);
    compiled->pattern = pattern;
    // Stored last, so a pattern that throws leaves m_compiled null and Search finds nothing.
    m_compiled = std::move(compiled);
  } catch (const std::exception& error) {
    TraceFailure(u"invalid pattern", pattern, error);
  }
}

// Defined here, where Compiled is complete, as the unique_ptr needs to delete it.
TextRegex::~TextRegex() = default;

std::vector<TextRegex::Match> TextRegex::Search(std::u16string_view text, size_t limit) const {
  std::vector<Match> matches;
  if (!m_compiled) return matches;
  const Wide wide = ToWide(text);
  const std::wstring& w = wide.text;
  try {
    auto from = w.begin();
    boost::match_results<std::wstring::const_iterator> found;
    while (matches.size() < limit && from <= w.end()) {
      // After the first match, match_prev_avail lets "\b" and "^" see the character before `from`;
      // otherwise every restart would look like the start of the text.
      const auto flags = from == w.begin() ? boost::match_default : boost::match_default | boost::match_prev_avail;
      if (!boost::regex_search(from, w.end(), found, m_compiled->expression, flags)) break;
      const size_t begin = static_cast<size_t>(found[0].first - w.begin());
      const size_t end = static_cast<size_t>(found[0].second - w.begin());
      matches.push_back({wide.offsets[begin], wide.offsets[end] - wide.offsets[begin]});
      if (end == w.size() && begin == end) break;
      // An empty match moves on by one character, or the same one would be found for ever. One at
      // the very end has already left the loop, so `from` never passes w.end().
      from = w.begin() + static_cast<std::ptrdiff_t>(end == begin ? end + 1 : end);
    }
  } catch (const std::exception& error) {
    // Matches found before the exception are still returned.
    TraceFailure(u"search abandoned for", m_compiled->pattern, error);
  }
  return matches;
}

}  // namespace tessel7
