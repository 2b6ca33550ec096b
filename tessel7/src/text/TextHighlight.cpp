// TextHighlight.cpp - cutting runs into per-line segments and the vertices of each segment.
#include "tessel7/text/TextHighlight.h"

namespace tessel7 {

namespace gdi = platform::gdi;

// Turns runs of characters into one rectangle per line and appends the vertex data for drawing
// each. AddRun joins the character boxes of a TextPosition line by line and passes each finished
// rectangle to AddSegment, which adds four vertices to the parallel arrays and a record for a
// numbered link. The arrays stay aligned by segment, so they must grow together.
void TextHighlight::Clear() { *this = TextHighlight(); }

void TextHighlight::AddRun(const Run& run, const TextPosition& layout, const Placement& placement) {
  const size_t boxes = layout.boxes.size();
  // A run that reaches past the recorded boxes is dropped whole, not shortened.
  if (run.length == 0 || run.start >= boxes || run.start + run.length > boxes) return;
  bool open = false;
  gdi::Rect rect{};
  for (size_t i = run.start; i < run.start + run.length; ++i) {
    const gdi::Rect& box = layout.boxes[i];
    // Four times -1 is what the layout stores for a character that is not drawn. Skipping it does
    // not end the segment.
    if (box.left == -1 && box.top == -1 && box.right == -1 && box.bottom == -1) continue;
    // An equal top means the same line. Boxes {0,0,8,16}, {8,0,15,16} and {0,16,9,32} give the
    // segments {0,0,15,16} and {0,16,9,32}.
    if (open && box.top == rect.top) {
      rect.right = box.right;
      rect.bottom = box.bottom;
      continue;
    }
    if (open) AddSegment(run, rect, placement);
    rect = box;
    open = true;
  }
  if (open) AddSegment(run, rect, placement);
}

void TextHighlight::AddSegment(const Run& run, const gdi::Rect& box, const Placement& p) {
  if (run.number != 0 && !run.linkText.empty())
    m_Records.push_back(
        {run.number, run.linkType, p.x + box.left, p.y + box.top, p.x + box.right, p.y + box.bottom, run.linkText});
  // Taken before the segment's number is pushed, so the third segment starts at vertex 8. Indices
  // have 16 bits, which is enough for 16384 segments.
  const auto first = static_cast<uint16_t>(m_SegmentNumbers.size() * 4);
  const uint16_t indices[4] = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                               static_cast<uint16_t>(first + 3)};
  if (run.number != 0) m_BackgroundIndices.insert(m_BackgroundIndices.end(), indices, indices + 4);
  m_SegmentNumbers.push_back(run.number);
  m_TextIndices.insert(m_TextIndices.end(), indices, indices + 4);

  constexpr int32_t kOne = 0x10000;
  const int32_t left = (p.x + box.left) * kOne, right = (p.x + box.right) * kOne;
  // Vertices are 16.16 fixed point with y pointing up, hence the minus signs; the link records
  // above keep y pointing down.
  const int32_t top = -(p.y + box.top) * kOne, bottom = -(p.y + box.bottom) * kOne;
  const int32_t underlineTop = -(p.y + box.bottom - 1) * kOne;
  const int32_t positions[12] = {left, top, 0, left, bottom, 0, right, top, 0, right, bottom, 0};
  const int32_t underline[12] = {left, underlineTop, 0, left, bottom, 0, right, underlineTop, 0, right, bottom, 0};
  m_Positions.insert(m_Positions.end(), positions, positions + 12);
  m_UnderlinePositions.insert(m_UnderlinePositions.end(), underline, underline + 12);
  // Texture coordinates leave out the placement offset. 32 in a texture 128 wide gives 16384, a
  // quarter of kOne. The product needs 64 bits from 32768 on, and the texture sizes must not be
  // zero.
  const auto u = [&](int32_t v) { return static_cast<int32_t>((int64_t{v} * kOne) / p.textureWidth); };
  const auto v = [&](int32_t w) { return static_cast<int32_t>((int64_t{w} * kOne) / p.textureHeight); };
  const int32_t coordinates[8] = {u(box.left),  v(box.top), u(box.left),  v(box.bottom),
                                  u(box.right), v(box.top), u(box.right), v(box.bottom)};
  m_TexCoords.insert(m_TexCoords.end(), coordinates, coordinates + 8);
  for (int i = 0; i < 4; ++i) {
    const Color& c = run.colour;
    const Color& s = p.selectedColour;
    m_Colours.insert(m_Colours.end(), {c.r, c.g, c.b, c.a});
    m_SelectedColours.insert(m_SelectedColours.end(), {s.r, s.g, s.b, s.a});
  }
}

}  // namespace tessel7
