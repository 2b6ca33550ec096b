// TextLayout.cpp - line breaking: one measurement of the text, then lines scanned character by
// character against the box, the trimming rules, and a box recorded for every character.
#include "tessel7/text/TextLayout.h"

#include <algorithm>

#include "Kinsoku.h"

namespace gdi = platform::gdi;

namespace tessel7 {

void TextPosition::Clear() { *this = TextPosition(); }

namespace {

constexpr gdi::Rect kNoBox{-1, -1, -1, -1};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
// Characters a line may break after, unless another of them follows.
bool IsClosing(char16_t c) { return std::u16string_view(u"!)-?]}").find(c) != std::u16string_view::npos; }

// Where a line stops: the characters up to `fitted` fitted the box, those up to `drawnEnd` are
// drawn (then "..." when `ellipsis`), and the next line starts at `next`.
struct Line {
  size_t fitted, drawnEnd, next;
  bool ellipsis = false;
};

class LineBreaker {
 public:
  LineBreaker(bool language, gdi::Dc dc, std::u16string_view text, int32_t boxWidth, uint32_t format,
              TextPosition& position)
      : m_language(language), m_dc(dc), m_text(text), m_n(text.size()), m_boxWidth(boxWidth), m_format(format),
        m_position(position) {}

  bool Measure();
  void Run(int32_t boxHeight, gdi::Size* extent);

 private:
  bool Has(uint32_t bit) const { return (m_format & bit) != 0; }
  int32_t Advance(size_t i) const { return m_position.spDx[i]; }
  bool BreakBefore(size_t q) const;
  size_t AfterLineBreak(size_t e) const;
  size_t AfterBlanks(size_t e) const;
  size_t FitWithEllipsis(size_t start, size_t end);
  Line Scan(size_t start, bool last);
  Line CutWord(size_t start, size_t p, bool last);
  void Record(size_t start, const Line& line, int32_t y, bool last);

  const bool m_language;
  const gdi::Dc m_dc;
  const std::u16string_view m_text;
  const size_t m_n;
  const int32_t m_boxWidth;
  const uint32_t m_format;
  TextPosition& m_position;
  int32_t m_lineHeight = 0;
  int32_t m_widest = -1;
  bool m_ellipsisMeasured = false;
};

bool LineBreaker::Measure() {
  gdi::TextMetrics metrics;
  if (!gdi::GetTextMetrics(m_dc, &metrics)) return false;
  m_lineHeight = metrics.height;
  m_position.spDx.reset(new int32_t[m_n + 4]());
  if (m_n == 0) return true;
  std::vector<int32_t> extents(m_n);
  if (!gdi::GetTextExtentExPoint(m_dc, m_text, 0x7FFFFFFF, nullptr, extents.data(), nullptr)) return false;
  for (size_t i = 0; i < m_n; ++i) m_position.spDx[i] = extents[i] - (i ? extents[i - 1] : 0);
  return true;
}

bool LineBreaker::BreakBefore(size_t q) const {
  const char16_t previous = m_text[q - 1], c = m_text[q];
  bool allowed = IsBlank(c) || IsLineBreak(c) || (IsClosing(previous) && !IsClosing(c));
  if (m_language && c > 0xFF) {
    const Kinsoku& kinsoku = Kinsoku::Resources();
    allowed |= !kinsoku.MayNotBegin(c) && !kinsoku.MayNotEnd(previous) && kinsoku.MaySeparate(previous, c);
  }
  return allowed;
}

// After the line break at e: a carriage return and a line feed, in either order, count as one.
size_t LineBreaker::AfterLineBreak(size_t e) const {
  if (e == m_n) return m_n;
  return e + 1 < m_n && IsLineBreak(m_text[e + 1]) && m_text[e + 1] != m_text[e] ? e + 2 : e + 1;
}

size_t LineBreaker::AfterBlanks(size_t e) const {
  while (e < m_n && IsBlank(m_text[e])) ++e;
  return e;
}

// Drops characters from the end (keeping the line's first) until the line and "..." fit.
size_t LineBreaker::FitWithEllipsis(size_t start, size_t end) {
  if (!m_ellipsisMeasured) {
    gdi::Size size;
    gdi::GetTextExtentExPoint(m_dc, u"...", 100, nullptr, nullptr, &size);
    m_position.ellipsisWidth = size.cx;
    m_position.ellipsisHeight = size.cy;
    m_ellipsisMeasured = true;
  }
  int64_t width = 0;
  for (size_t i = start; i < end; ++i) width += Advance(i);
  while (end > start + 1 && width + m_position.ellipsisWidth > m_boxWidth) width -= Advance(--end);
  return end;
}

Line LineBreaker::Scan(size_t start, bool last) {
  int64_t width = 0;
  size_t breakAt = 0;  // none: a break position always lies past the line's start
  for (size_t p = start;; ++p) {
    if (p == m_n) return {p, p, p};
    if (!Has(TextLayout::kSingleLine) && IsLineBreak(m_text[p])) return {p, p, AfterLineBreak(p)};
    if (p > start && BreakBefore(p)) breakAt = p;
    if (width + Advance(p) <= m_boxWidth) {
      width += Advance(p);
      continue;
    }
    // The line is full at p. A character that does not fit even alone is dropped; any other
    // starts the next line.
    const Line clipped{p, p, p > start ? p : p + 1};
    if (!Has(TextLayout::kWordBreak) || Has(TextLayout::kSingleLine)) return clipped;
    size_t softEnd = p;
    if (breakAt) {
      softEnd = breakAt;
    } else if (Has(TextLayout::kWordEllipsis)) {
      return CutWord(start, p, last);
    } else if (!Has(TextLayout::kEditControl) || p == start) {
      return clipped;
    }
    size_t drawnEnd = softEnd;
    while (drawnEnd > start && IsBlank(m_text[drawnEnd - 1])) --drawnEnd;
    return {p, drawnEnd, AfterBlanks(softEnd)};
  }
}

// A word too long for its line ends in "..."; the next line starts after the word, the blanks
// behind it and one line break. On an inner line the ellipsis takes the places of at least three
// replaced characters where the line has them, so every later character keeps its own box.
Line LineBreaker::CutWord(size_t start, size_t p, bool last) {
  size_t next = m_n;
  if (!last) {
    next = p + 1;
    while (next < m_n && !BreakBefore(next)) ++next;
    next = AfterBlanks(next);
    if (next < m_n && IsLineBreak(m_text[next])) next = AfterLineBreak(next);
  }
  size_t kept = FitWithEllipsis(start, p);
  if (next < m_n) kept = std::max(start, std::min(kept, next < 3 ? 0 : next - 3));
  return {p, kept, next, true};
}

void LineBreaker::Record(size_t start, const Line& line, int32_t y, bool last) {
  auto box = [&](int32_t left, int32_t right) { m_position.boxes.push_back({left, y, right, y + m_lineHeight}); };
  int32_t x = 0;
  for (size_t i = start; i < line.drawnEnd; ++i) {
    box(x, x + Advance(i));
    x += Advance(i);
  }
  size_t end = line.drawnEnd;
  if (line.ellipsis) {
    const int32_t third = m_position.ellipsisWidth / 3;
    const size_t places = last ? 3 : std::min<size_t>(3, line.next - line.drawnEnd);
    for (size_t j = 0; j < places; ++j, ++end) {
      m_position.spDx[end] = third;
      box(x + static_cast<int32_t>(j) * third, x + static_cast<int32_t>(j + 1) * third);
    }
    x += 3 * third;
    m_position.ellipsis = true;
  }
  for (; end < line.next; ++end) m_position.boxes.push_back(kNoBox);
  m_position.lineStarts.push_back(static_cast<int32_t>(start));
  m_position.lineLengths.push_back(static_cast<int32_t>(line.drawnEnd - start + (line.ellipsis ? 3 : 0)));
  m_position.lineEllipses.push_back(line.ellipsis);
  if (line.drawnEnd > start || line.ellipsis) m_widest = std::max(m_widest, x);
}

void LineBreaker::Run(int32_t boxHeight, gdi::Size* extent) {
  bool last = Has(TextLayout::kSingleLine);
  int32_t y = 0;
  size_t start = 0;
  for (int index = 0; start < m_n && index < TextLayout::kMaxLines; ++index) {
    const int32_t keepWhole = Has(TextLayout::kEditControl) ? m_lineHeight : 0;
    if (!last && int64_t{boxHeight} - y - keepWhole < m_lineHeight) last = true;
    Line line = Scan(start, last);
    if (line.next >= m_n) last = true;
    if (last && Has(TextLayout::kEndEllipsis) && !line.ellipsis && line.next < m_n) {
      // Every character that fitted, then as few dropped as "..." needs.
      line.drawnEnd = FitWithEllipsis(start, line.fitted);
      line.next = std::max(line.next, line.fitted);
      line.ellipsis = true;
    }
    Record(start, line, y, last);
    y += m_lineHeight;
    if (last) break;
    start = line.next;
  }
  *extent = {m_widest, y};
}

}  // namespace

bool TextLayout::Layout(bool language, gdi::Dc dc, std::u16string_view text, int32_t boxWidth, int32_t boxHeight,
                        gdi::Size* extent, TextPosition* position, uint32_t format) {
  position->Clear();
  if ((format & kWordEllipsis) && ((format & kSingleLine) || !(format & kWordBreak)))
    format = (format & ~kWordEllipsis) | kEndEllipsis;
  LineBreaker breaker(language, dc, text.substr(0, std::min(text.size(), kMaxCharacters)), boxWidth, format,
                      *position);
  if (!breaker.Measure()) return false;
  breaker.Run(boxHeight, extent);
  return true;
}

}  // namespace tessel7
