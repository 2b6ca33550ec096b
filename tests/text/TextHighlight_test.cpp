// Text highlight geometry tests, over layout records made by hand: a run becomes one segment per
// line, skips characters without a box, and gives its vertices, underline, texture coordinates,
// colours and link record; runs past the boxes add nothing, and more segments than byte indices
// reach still get their own indices.
#include "tessel7/text/TextHighlight.h"

#include <gtest/gtest.h>

namespace {

using tessel7::TextHighlight;
using tessel7::TextPosition;

constexpr platform::gdi::Rect kNoBox{-1, -1, -1, -1};

// "ab cd" laid out as "ab" on the first line (height 10, 6 pixels a character) and "cd" on the
// second; the space has no box.
TextPosition TwoLines() {
  TextPosition layout;
  layout.boxes = {{0, 0, 6, 10}, {6, 0, 12, 10}, kNoBox, {0, 10, 6, 20}, {6, 10, 12, 20}};
  layout.lineStarts = {0, 3};
  layout.lineLengths = {2, 2};
  return layout;
}

constexpr int32_t Fx(int v) { return v * 0x10000; }

TEST(TextHighlight, ARunAcrossALineBreakGivesOneSegmentPerLine) {
  TextHighlight highlight;
  const TextHighlight::Run link{1, 4, Color{1, 2, 3, 4}, 7, u"b cd", 2};
  highlight.AddRun(link, TwoLines(), {50, 15, 16, 32, Color{9, 9, 9, 9}});

  ASSERT_EQ(highlight.SegmentCount(), 2u);
  EXPECT_EQ(highlight.SegmentNumbers(), (std::vector<int32_t>{7, 7}));
  // First segment: "b" at (6, 0)-(12, 10) offset by (50, 15).
  const std::vector<int32_t> first(highlight.Positions().begin(), highlight.Positions().begin() + 12);
  EXPECT_EQ(first, (std::vector<int32_t>{Fx(56), Fx(-15), 0, Fx(56), Fx(-25), 0, Fx(62), Fx(-15), 0, Fx(62), Fx(-25), 0}));
  const std::vector<int32_t> underline(highlight.UnderlinePositions().begin(),
                                       highlight.UnderlinePositions().begin() + 12);
  EXPECT_EQ(underline, (std::vector<int32_t>{Fx(56), Fx(-24), 0, Fx(56), Fx(-25), 0, Fx(62), Fx(-24), 0, Fx(62), Fx(-25), 0}));
  // Second segment: "cd" joined into one rectangle (0, 10)-(12, 20); texture 16 x 32.
  const std::vector<int32_t> coordinates(highlight.TexCoords().begin() + 8, highlight.TexCoords().end());
  EXPECT_EQ(coordinates, (std::vector<int32_t>{0, Fx(10) / 32, 0, Fx(20) / 32, Fx(12) / 16, Fx(10) / 32, Fx(12) / 16,
                                               Fx(20) / 32}));
  EXPECT_EQ(highlight.TextIndices(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(highlight.BackgroundIndices(), highlight.TextIndices());
  EXPECT_EQ(highlight.Colours().size(), 32u);
  EXPECT_EQ(highlight.Colours()[0], 1);
  EXPECT_EQ(highlight.SelectedColours()[3], 9);

  ASSERT_EQ(highlight.Records().size(), 2u);
  const TextHighlight::Record& second = highlight.Records()[1];
  EXPECT_EQ((std::vector<int32_t>{second.number, second.type, second.left, second.top, second.right, second.bottom}),
            (std::vector<int32_t>{7, 2, 50, 25, 62, 35}));
  EXPECT_EQ(second.text, u"b cd");
}

TEST(TextHighlight, PlainRunsHaveNoBackgroundOrRecordAndRunsPastTheBoxesAddNothing) {
  TextHighlight highlight;
  highlight.AddRun({0, 2, Color{}, 0, {}, 0}, TwoLines(), {});
  highlight.AddRun({3, 2, Color{}, 1, {}, 0}, TwoLines(), {});  // flagged, no link text
  highlight.AddRun({4, 2, Color{}, 1, u"x", 1}, TwoLines(), {});
  highlight.AddRun({9, 1, Color{}, 1, u"x", 1}, TwoLines(), {});
  EXPECT_EQ(highlight.SegmentCount(), 2u);
  EXPECT_EQ(highlight.BackgroundIndices(), (std::vector<uint16_t>{4, 5, 6, 7}));
  EXPECT_TRUE(highlight.Records().empty());
  highlight.Clear();
  EXPECT_TRUE(highlight.Empty());
}

TEST(TextHighlight, SegmentsBeyondSixtyFourKeepTheirOwnIndices) {
  TextPosition layout;
  for (int line = 0; line < 70; ++line) layout.boxes.push_back({0, line * 10, 5, line * 10 + 10});
  TextHighlight highlight;
  highlight.AddRun({0, 70, Color{}, 1, u"long", 1}, layout, {});
  ASSERT_EQ(highlight.SegmentCount(), 70u);
  EXPECT_EQ(highlight.TextIndices()[69 * 4 + 3], 279);
  EXPECT_EQ(highlight.BackgroundIndices().back(), 279);
}

}  // namespace
