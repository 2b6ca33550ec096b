// Tests of an atlas page's cells given back: a cell is freed by its owner's destruction, so the
// freeing asks the heap for nothing, its room made as the cell was reserved.
#include "AtlasPage.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RenderTest.h"
#include "luart/faults.h"

namespace {

using tessel7::AtlasPage;

class AtlasPageTest : public t7test::RenderTest {};

// Cells of three heights and five widths, freed every other one (each freed span between cells
// still taken), then the rest while the page is pinned: each freeing, and the unpinning that frees
// what waited, with the process's next request of the heap failing.
TEST_F(AtlasPageTest, FreeingCellsAsksTheHeapForNothing) {
  const std::shared_ptr<AtlasPage> page = AtlasPage::Create(256, 256, 256, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
  ASSERT_TRUE(page);
  struct Place {
    int x, y, width, height;
  };
  std::vector<Place> places;
  for (int i = 0; i < 90; ++i) {
    Place p{0, 0, 4 + i % 5, 4 + 4 * (i % 3)};
    ASSERT_TRUE(page->Reserve(p.width, p.height, &p.x, &p.y)) << i;
    places.push_back(p);
  }
  ASSERT_EQ(90u, page->Cells());
  const auto freeWithoutMemory = [&page](const Place& p) {
    luart::FailCountedRequest(1);
    page->Free(p.x, p.y, p.width, p.height);
    const bool asked = !luart::CountedFailurePending();
    luart::FailCountedRequest(0);
    return asked;
  };
  for (size_t i = 1; i < places.size(); i += 2) EXPECT_FALSE(freeWithoutMemory(places[i])) << i;
  EXPECT_EQ(45u, page->Cells());
  page->Pin();
  for (size_t i = 0; i < places.size(); i += 2) EXPECT_FALSE(freeWithoutMemory(places[i])) << "pinned " << i;
  EXPECT_EQ(45u, page->Cells()) << "kept while pinned";
  luart::FailCountedRequest(1);
  page->Unpin();
  EXPECT_TRUE(luart::CountedFailurePending()) << "the unpinning asked the heap";
  luart::FailCountedRequest(0);
  EXPECT_EQ(0u, page->Cells());
}

}  // namespace
