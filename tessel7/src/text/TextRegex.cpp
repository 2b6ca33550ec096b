// TextRegex.cpp - the compiled expression, its limits, the search loop, the count of its steps (a
// callout before each item of the pattern) and the frame's budget of them, over PCRE2's 16-bit
// library.
#include "tessel7/text/TextRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <string>

#include "tessel7/foundation/Debug.h"

namespace tessel7 {

namespace {

// The most backtracking steps, and the deepest nesting of backtracking, one try of a match may take:
// far more than a link pattern needs on the longest text, far less than would stall a frame or the
// stack. (The matcher counts them afresh at each place it tries; the budget counts them all.)
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;

PCRE2_SPTR16 Units(std::u16string_view text) { return reinterpret_cast<PCRE2_SPTR16>(text.data()); }

void TraceFailure(const char16_t* what, std::u16string_view pattern, int error) {
  PCRE2_UCHAR16 message[256];
  if (pcre2_get_error_message(error, message, sizeof message / sizeof message[0]) < 0) message[0] = 0;
  Debug::Trace(u"TextRegex: %s \"%s\": %s\n", what, std::u16string(pattern).c_str(),
               reinterpret_cast<const char16_t*>(message));
}

constexpr const char16_t* kGivenUp = u"highlight given up, searching";

void TraceSpent(const std::u16string& pattern) {
  Debug::Trace(u"TextRegex: %s \"%s\": the %u steps the frame's highlighting may take are spent\n", kGivenUp,
               pattern.c_str(), static_cast<unsigned>(TextRegex::Budget::kSteps));
}

}  // namespace

TextRegex::Budget& TextRegex::Budget::OfFrame() {
  static Budget budget;
  return budget;
}

struct TextRegex::Compiled {
  ~Compiled() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_match_data* data = nullptr;
  std::u16string pattern;
};

TextRegex::TextRegex(std::u16string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto compiled = std::make_unique<Compiled>();
  compiled->code = pcre2_compile(Units(pattern), pattern.size(),
                                 PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_AUTO_CALLOUT, &error, &offset, nullptr);
  if (compiled->code == nullptr) {
    TraceFailure(u"invalid pattern", pattern, error);
    return;
  }
  compiled->context = pcre2_match_context_create(nullptr);
  compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  if (compiled->context == nullptr || compiled->data == nullptr) {
    TraceFailure(u"no memory for", pattern, PCRE2_ERROR_NOMEMORY);
    return;
  }
  pcre2_set_match_limit(compiled->context, kMatchLimit);
  pcre2_set_depth_limit(compiled->context, kDepthLimit);
  compiled->pattern = pattern;
  m_compiled = std::move(compiled);
}

TextRegex::~TextRegex() = default;

std::vector<TextRegex::Match> TextRegex::Search(std::u16string_view text, size_t limit, Budget& budget) const {
  std::vector<Match> matches;
  if (!m_compiled) return matches;
  if (budget.Spent()) {
    TraceSpent(m_compiled->pattern);
    return matches;
  }
  // Each step costs one, and the characters between where it reads and where the last one read.
  const auto countStep = [](pcre2_callout_block_16* block, void* data) {
    Budget& spent = *static_cast<Budget*>(data);
    const size_t at = block->current_position;
    const uint64_t cost = 1 + (at > spent.m_position ? at - spent.m_position : spent.m_position - at);
    spent.m_position = at;
    if (cost > Budget::kSteps - spent.m_used) {
      spent.m_used = Budget::kSteps;
      return PCRE2_ERROR_CALLOUT;
    }
    spent.m_used += cost;
    return 0;
  };
  pcre2_set_callout(m_compiled->context, countStep, &budget);
  size_t from = 0;
  budget.m_position = from;
  while (matches.size() < limit && from <= text.size()) {
    const int found = pcre2_match(m_compiled->code, Units(text), text.size(), from, 0, m_compiled->data,
                                  m_compiled->context);
    if (found == PCRE2_ERROR_NOMATCH) break;
    if (found == PCRE2_ERROR_CALLOUT) {
      TraceSpent(m_compiled->pattern);
      break;
    }
    if (found < 0) {  // this search only: the others go on with the steps left
      TraceFailure(kGivenUp, m_compiled->pattern, found);
      break;
    }
    const PCRE2_SIZE* range = pcre2_get_ovector_pointer(m_compiled->data);
    const size_t begin = range[0];
    // A match that ends before it begins (\K in a lookahead) is taken as empty.
    const size_t end = std::max<size_t>(range[1], begin);
    matches.push_back({begin, end - begin});
    if (end > begin) {
      from = end;
    } else {
      // After an empty match, one character on: both units of a surrogate pair.
      from = end + 1;
      if (end < text.size() && text[end] >= 0xD800 && text[end] < 0xDC00 && from < text.size() &&
          text[from] >= 0xDC00 && text[from] < 0xE000)
        ++from;
    }
  }
  return matches;
}

}  // namespace tessel7
