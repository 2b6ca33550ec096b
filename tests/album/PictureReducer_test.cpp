// The kit's block reduction: each pixel of the result is the rounded mean of its block, the blocks of
// the last column and row being what is left of the picture.
#include "caps/PictureReducer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PictureReducer, EachPixelIsTheMeanOfItsBlockAndTheLastBlocksAreWhatIsLeft) {
  // 5 x 3 pixels, channel values r = 10 * x + y, g = 100 + x, b = 7, reduced by 2 x 2 into 3 x 2.
  caps::PictureReducer reducer;
  ASSERT_EQ(reducer.Start(5, 3, 2, 2), caps::CERR_OK);
  for (int y = 0; y < 3; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 5; ++x) row.insert(row.end(), {uint8_t(10 * x + y), uint8_t(100 + x), 7});
    reducer.AddRow(y, row.data());
  }
  caps::KitVector<uint8_t> rgb;
  reducer.TakePicture(&rgb);
  ASSERT_EQ(reducer.Width(), 3);
  ASSERT_EQ(reducer.Height(), 2);
  // Blocks: columns {0,1} {2,3} {4}, rows {0,1} {2}; means rounded half up.
  const std::vector<uint8_t> expected = {
      6,  101, 7, 26, 103, 7, 41, 104, 7,   // r: (0+1+10+11)/4 = 5.5, (20+21+30+31)/4 = 25.5, (40+41)/2 = 40.5
      7,  101, 7, 27, 103, 7, 42, 104, 7};  // r: (2+12)/2 = 7, (22+32)/2 = 27, 42
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.end()), expected);
}

}  // namespace
