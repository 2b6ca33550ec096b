// NearestName.cpp - the edit distance of two names (optimal string alignment: each character edited
// once at most), counted only as far as the reach.
#include "tessel7/foundation/NearestName.h"

#include <algorithm>
#include <vector>

namespace {

// Names longer than this are not weighed: no name of the engine comes near it, and the table of the
// distance grows with the product of the lengths.
constexpr size_t kLongestName = 256;

// The edits from `a` to `b`, or `reach` + 1 when more than `reach`.
size_t Edits(std::u16string_view a, std::u16string_view b, size_t reach) {
  const size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (apart > reach) return reach + 1;
  const size_t width = b.size() + 1;
  // Three rows of the table: two rows back (for a swap), the row before and this one.
  std::vector<size_t> before2(width), before(width), row(width);
  for (size_t j = 0; j < width; ++j) before[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    size_t least = row[0];
    for (size_t j = 1; j < width; ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({before[j] + 1, row[j - 1] + 1, before[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before2[j - 2] + 1);
      least = std::min(least, row[j]);
    }
    if (least > reach) return reach + 1;
    std::swap(before2, before);
    std::swap(before, row);
  }
  return std::min(before[b.size()], reach + 1);
}

}  // namespace

NearestName::NearestName(std::u16string_view written)
    : m_written(written), m_reach(written.size() <= 4 ? 1 : 2), m_bestEdits(m_reach + 1) {}

void NearestName::Offer(std::u16string_view candidate) {
  if (m_bestEdits == 0 || m_written.empty() || m_written.size() > kLongestName || candidate.size() > kLongestName)
    return;
  const size_t edits = Edits(m_written, candidate, m_reach);
  if (edits >= m_bestEdits) return;
  m_bestEdits = edits;
  // The name written itself means nothing was misspelt.
  m_best = edits == 0 ? std::u16string() : std::u16string(candidate);
}
