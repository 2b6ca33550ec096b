// TextLayout.h - laying a text out in a box for the text node: lines, trimming and a box for
// every character.
// The text is measured once with the font selected in a device context (one advance per UTF-16
// unit); at most 2048 characters and 80 lines are laid out. Lines break at white space, after one
// of ! ) - ? ] } (not inside a run of them), and, for Chinese, Japanese and Korean texts, between
// wide characters as the kinsoku sets allow (see Kinsoku). Trimming clips, ends the last line with
// "..." or cuts a word too long for its line with "...". UI thread only.
#pragma once

#include <boost/shared_array.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

// The layout of one text.
// Boxes go with characters by index: boxes[i] is character i's box, {-1, -1, -1, -1} for one that
// is not drawn (white space trimmed at a wrap, line breaks, text skipped by an ellipsis). A line
// that ends in "..." (lineEllipses) draws lineLengths - 3 characters from its start and then the
// ellipsis, whose three boxes, a third of its width each, take the places of the characters it
// replaces; on the last line they may reach past the text, on any other they stop at the next
// line's start (only a line of fewer than three characters has fewer than three).
struct TESSEL7_API TextPosition {
  bool ellipsis = false;                   // some line ends in "..."
  boost::shared_array<int32_t> spDx;       // advances, the text's length plus 4 entries
  std::vector<platform::gdi::Rect> boxes;  // relative to the text's top-left corner
  std::vector<int32_t> lineStarts;
  std::vector<int32_t> lineLengths;  // boxes drawn, 3 of them for an ellipsis
  int32_t ellipsisWidth = 0, ellipsisHeight = 0;
  std::vector<bool> lineEllipses;  // per line: ends in "..."

  void Clear();
};

class TESSEL7_API TextLayout {
 public:
  // Format bits read here; others are ignored.
  enum Format : uint32_t {
    kWordBreak = 0x10,
    kSingleLine = 0x20,
    kEditControl = 0x2000,  // keep the last line whole; break inside a word rather than clip it
    kEndEllipsis = 0x8000,
    kWordEllipsis = 0x40000,  // only with word break and several lines; else an end ellipsis
  };
  static constexpr size_t kMaxCharacters = 2048;
  static constexpr int kMaxLines = 80;

  // Lays the text out in a box of boxWidth x boxHeight pixels. `language` switches the kinsoku rules
  // on (a node made under a Chinese, Japanese or Korean user language). *extent gets the widest
  // line's right edge (-1 when nothing is drawn) and the height of the lines. False when the
  // context has no font to measure with.
  static bool Layout(bool language, platform::gdi::Dc dc, std::u16string_view text, int32_t boxWidth,
                     int32_t boxHeight, platform::gdi::Size* extent, TextPosition* position, uint32_t format);
};

}  // namespace tessel7
