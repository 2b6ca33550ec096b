// TextHighlight.h - the geometry of the highlighted parts of a text node: runs of characters
// turned into one segment per line, each a quad cut from the node's text texture, with an
// underline strip one pixel high along its bottom, the run's colour on its four vertices and the
// selected-link colour beside it, and, for segments of a link with a text, a record the node's
// pointer handling tests presses against. Indices are 16-bit, so a text may hold any number of
// segments. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel7/foundation/Color.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/text/TextLayout.h"

namespace tessel7 {

class TESSEL7_API TextHighlight {
 public:
  // A run of characters of one colour and link number (0: not highlighted).
  struct Run {
    size_t start = 0, length = 0;
    Color colour;
    int32_t number = 0;
    std::u16string linkText;
    int32_t linkType = 0;
  };
  // A segment of a link, in pixels of the node (text offsets included).
  struct Record {
    int32_t number = 0, type = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::u16string text;
  };
  // Where a run's segments are placed and cut: the text's offsets in the node and the texture's
  // size, whose corner is the text origin.
  struct Placement {
    int32_t x = 0, y = 0;
    int32_t textureWidth = 1, textureHeight = 1;
    Color selectedColour;
  };

  void Clear();
  // Adds the run's segments; a run outside the character boxes of the layout adds nothing.
  void AddRun(const Run& run, const TextPosition& layout, const Placement& placement);

  size_t SegmentCount() const { return m_SegmentNumbers.size(); }
  bool Empty() const { return m_SegmentNumbers.empty(); }
  // Four vertices per segment: top-left, bottom-left, top-right, bottom-right (x, y, z in 16.16).
  const std::vector<int32_t>& Positions() const { return m_Positions; }
  const std::vector<int32_t>& UnderlinePositions() const { return m_UnderlinePositions; }
  const std::vector<int32_t>& TexCoords() const { return m_TexCoords; }
  const std::vector<uint8_t>& Colours() const { return m_Colours; }
  const std::vector<uint8_t>& SelectedColours() const { return m_SelectedColours; }
  const std::vector<uint16_t>& TextIndices() const { return m_TextIndices; }
  // The segments of highlighted runs (number not 0), four indices each.
  const std::vector<uint16_t>& BackgroundIndices() const { return m_BackgroundIndices; }
  // The link number of each segment.
  const std::vector<int32_t>& SegmentNumbers() const { return m_SegmentNumbers; }
  const std::vector<Record>& Records() const { return m_Records; }

 private:
  void AddSegment(const Run& run, const platform::gdi::Rect& box, const Placement& placement);

  std::vector<int32_t> m_Positions;
  std::vector<int32_t> m_UnderlinePositions;
  std::vector<int32_t> m_TexCoords;
  std::vector<uint8_t> m_Colours;
  std::vector<uint16_t> m_TextIndices;
  std::vector<uint16_t> m_BackgroundIndices;
  std::vector<int32_t> m_SegmentNumbers;
  std::vector<uint8_t> m_SelectedColours;
  std::vector<Record> m_Records;
};

}  // namespace tessel7
