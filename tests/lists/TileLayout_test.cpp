// TileLayout_test.cpp - the grid layout over a generator of plain items and a stand-in list whose
// viewport the tests set: grid geometry, the layout pass and visibility, hit testing, keys, the
// selection node, the built-in scrolling (glide, settling, range, jumps) and the scrolling that
// follows the scroll library's stand-in (snapping, jumps, range correction).
#include <gtest/gtest.h>

#include <utility>

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "ListLayoutContract.h"
#include "ListTestDoubles.h"
#include "platform/clock.h"
#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "support/ScrollLibraryInUse.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/lists/TileLayout.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using namespace listtest;

// Runs the shared layout contract against this layout; the tests below cover what is particular to
// the grid.
INSTANTIATE_TYPED_TEST_SUITE_P(Tile, ListLayoutContract, MakeWithRows<TileLayout>);

// An item that takes the focus when asked (no movie needed) and remembers the last one that did.
struct FocusItem : ComponentListItem {
  using ComponentListItem::Focus;
  // Reports success without asking the base class, so a key test can tell which item the layout
  // chose from `focused` alone.
  bool Focus() override {
    focused = this;
    return true;
  }
  // Shared by all items and not cleared when an item goes away, so a test sets it to null before
  // it looks for a new focus.
  static inline Node* focused = nullptr;
};

struct FocusGenerator : TestGenerator {
  using TestGenerator::TestGenerator;
  IListItem* CreateItemNode(const int&) override { return new FocusItem; }
};

// Holds one grid layout over one generator and a list whose viewport is a plain field. SetUp
// prepares just the generator; each test calls Bind when its viewport and count are settled. The
// layout is the last member and so is destroyed first, while the generator and host it points to
// still exist.
class TileLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { generator.Initialize(&host, &platform, &library); }
  TileLayout& Bind(int count, Vector3F cell, Orientation::Value orientation = Orientation::Vertical) {
    // The count is set without an event, so it has to be right before the layout binds. A test
    // that binds several times calls Finalize in between.
    collection->count = count;
    layout.SetItemSize(cell);
    layout.SetOrientation(orientation);
    layout.Initialize(&generator, &host);
    return layout;
  }
  void TearDown() override {
    // Several tests unbind the layout themselves, hence the check.
    if (layout.IsInitialized()) layout.Finalize();
    generator.Reset();
  }
  Node* Item(unsigned index) { return generator.GetItem(index); }
  // Node y of the item's cell, in pixels.
  float NodeY(unsigned index) { return Vector3F(Item(index)->GetPosition().Get()).y; }

  t7test::CapturedTrace trace;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<ScriptedCollection> collection{new ScriptedCollection};
  FocusGenerator generator{collection.get()};
  TileLayout layout;
};

// ---- grid geometry --------------------------------------------------------------------------------

struct GridCase {
  const char* name;
  Vector3F viewport;
  Vector3F cell;
  int count;
  Orientation::Value orientation;
  // The size of the whole grid; the test compares x and y and leaves z out.
  Vector3F extent;
  unsigned probe;
  Vector3F position;  // node position of the probe's cell without scrolling
};

TEST_F(TileLayoutTest, GridGeometry) {
  const GridCase cases[] = {
      {"cell (0, 0): one cell per viewport", {240, 320, 0}, {0, 0, 0}, 5, Orientation::Vertical, {240, 1600, 0}, 3,
       {0, -960, 0}},
      {"240 wide, 100-wide cells, 7 items", {240, 320, 0}, {100, 50, 0}, 7, Orientation::Vertical, {200, 200, 0}, 5,
       {100, -100, 0}},
      {"horizontal: rows from the height", {240, 320, 0}, {100, 100, 0}, 7, Orientation::Horizontal,
       {300, 300, 0}, 4, {100, -100, 0}},
      {"a negative viewport width counts as 0", {-50, 320, 0}, {0, 80, 0}, 3, Orientation::Vertical, {0, 0, 0}, 1,
       {0, 0, 0}},
      {"a cell side that is not a number stops the pass", {240, 320, 0}, {NAN, 80, 0}, 3, Orientation::Vertical,
       {0, 0, 0}, 1, {0, 0, 0}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.viewport = c.viewport;
    Bind(c.count, c.cell, c.orientation);
    const Vector3F extent = layout.GetExtent(layout.GetViewport());
    EXPECT_EQ(extent.x, c.extent.x);
    EXPECT_EQ(extent.y, c.extent.y);
    const Vector3F position = layout.CalculateItemPosition(c.probe);
    EXPECT_EQ(position.x, c.position.x);
    EXPECT_EQ(position.y, c.position.y);
    EXPECT_EQ(layout.CalculateItemPosition(static_cast<unsigned>(c.count)).y, 0) << "past the count";
    // Nothing is checked after the pass. It is run so that the odd cases, a width of 0 and a side
    // that is not a number, are shown to come back from it.
    layout.PerformLayout();
    layout.Finalize();
  }
}

TEST_F(TileLayoutTest, APassPlacesTheVisibleCellsAndHidesThoseBelowTheViewport) {
  Bind(10, {240, 80, 0});
  // Keeps all ten items realized, so that the items outside the viewport exist and their
  // visibility can be read.
  layout.SetDisableVirtualization(true);
  layout.PerformLayout();
  EXPECT_EQ(layout.GetVisibleCount(), 10);
  EXPECT_EQ(NodeY(2), -160);
  // Four rows of 80 fill the 320 pixels. Item 4 starts at exactly 320 and still counts as visible,
  // while item 5 starts at 400 and does not.
  EXPECT_TRUE(Item(4)->GetVisible()) << "the cell touching the bottom edge";
  EXPECT_FALSE(Item(5)->GetVisible()) << "the cell below it";
  Item(5)->SetFocusable(true);
  Item(5)->SetVisible(true);
  ASSERT_TRUE(Item(5)->AcceptFocus(FocusMovedDirection::None));
  // Without a request the pass would be skipped, since nothing else has changed, and the check
  // below would prove nothing.
  layout.RequestLayout();
  layout.PerformLayout();
  EXPECT_TRUE(Item(5)->GetVisible()) << "a focused cell stays visible";
}

TEST_F(TileLayoutTest, APartlyVisibleFirstLineStartsTheVisibleRange) {
  // Two columns of 80-pixel rows, scrolled 100 pixels: lines 1 (partly) to 5.
  Bind(30, {120, 80, 0});
  layout.SetScrollOffset({0, 100, 0});
  layout.PerformLayout();
  EXPECT_EQ(layout.GetVisibleHeadIndex(), 2);
  EXPECT_EQ(layout.GetVisibleCount(), 10);
  EXPECT_EQ(Item(0), nullptr) << "the line above is virtualized";
  EXPECT_EQ(NodeY(2), 20) << "its top is 20 pixels above the viewport";
  EXPECT_EQ(Item(12), nullptr);
}

TEST_F(TileLayoutTest, APassRealizesAtMostWhatFitsItsViewportAtTheSmallestItemSize) {
  // 240 x 320 at 8 pixels an item: 31 across (one partly shown) by 42 lines (two partly shown).
  constexpr int kMost = 31 * 42;
  // 240 / 8 is 30 and 320 / 8 is 40; with the partly shown ones added this gives 31 * 42 = 1302.
  // The last case has exactly that many items, so DisableVirtualization is honoured and nothing is
  // said.
  const struct {
    const char* name;
    Vector3F cell;
    bool disableVirtualization;
    int count;
    int realized;
    const char* said;  // once, however many passes
  } cases[] = {
      {"cells of 1/65536 pixel", {1 / 65536.0f, 1 / 65536.0f, 0}, false, 20000, kMost,
       "a pass realized 1302 of the 20000 items it shows, the most that fit its 240 x 320 viewport at 8 pixels an "
       "item"},
      {"DisableVirtualization over a longer list", {240, 80, 0}, true, 20000, 4,
       "DisableVirtualization over 20000 items, more than 1302, the most that fit its 240 x 320 viewport at 8 "
       "pixels an item: it is virtualized all the same"},
      {"DisableVirtualization over a list that fits", {2, 2, 0}, true, kMost, kMost, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TileLayout fresh;  // each says what cut it once
    collection->count = c.count;
    fresh.SetItemSize(c.cell);
    fresh.SetDisableVirtualization(c.disableVirtualization);
    fresh.Initialize(&generator, &host);
    // The tally goes on counting from case to case, so each case measures the rise from its own
    // starting value.
    const int said = ProblemTally::Count(ProblemTally::kListBoundReached);
    // Two requested passes meet the same bound twice, yet the tally may rise by one only.
    for (int pass = 0; pass < 2; ++pass) {
      fresh.RequestLayout();
      fresh.PerformLayout();
    }
    // Counts the nodes that really hang in the list, independently of what the layout reports.
    EXPECT_EQ(host.node.GetChildren().size(), static_cast<size_t>(c.realized));
    EXPECT_EQ(fresh.GetVisibleCount(), c.realized);
    EXPECT_EQ(ProblemTally::Count(ProblemTally::kListBoundReached), said + (c.said ? 1 : 0));
    if (c.said) {
      EXPECT_TRUE(trace.Contains(c.said)) << trace.Text();
    }
    // Unbinding clears the items out of the host, so the next case counts only its own children.
    fresh.Finalize();
  }
}

TEST_F(TileLayoutTest, AViewportChangeAloneTriggersAPass) {
  Bind(30, {240, 80, 0});
  int passes = 0;
  // The counter itself is the receiver: the plus sign turns the lambda into a plain function
  // pointer that is called with the address of `passes`.
  layout.onUpdateLayout.ConnectMember(&passes, +[](int* n) { ++*n; });
  layout.PerformLayout();
  layout.PerformLayout();
  EXPECT_EQ(passes, 1);
  // No layout is requested here. The pass has to notice by itself that the viewport differs from
  // the last one, and 480 / 80 then gives 6 rows.
  host.viewport.y = 480;
  layout.PerformLayout();
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(layout.GetVisibleCount(), 6);
}

TEST_F(TileLayoutTest, MovedEntriesVirtualizeEveryItemBeforeTheNextPass) {
  Bind(10, {240, 80, 0});
  layout.PerformLayout();
  ASSERT_NE(Item(1), nullptr);
  // The event is fired by hand and no pass follows before the checks, so the items must be dropped
  // by the event's handler itself.
  collection->ItemsMoved.Fire(1, 3, 1);
  EXPECT_EQ(Item(1), nullptr);
  EXPECT_TRUE(layout.RequiresLayout());
}

// ---- hit testing ----------------------------------------------------------------------------------

struct PointCase {
  Orientation::Value orientation;
  float x, y;
  int index;
};

TEST_F(TileLayoutTest, IndexAtPoint) {
  // 240 x 320, cells 100 x 50, 7 items: vertical 2 columns of 4 rows (a 40-pixel right margin),
  // horizontal 6 rows of 2 columns.
  const PointCase cases[] = {
      {Orientation::Vertical, 10, -10, 0},    {Orientation::Vertical, 110, -10, 1},
      {Orientation::Vertical, 10, -160, 6},   {Orientation::Vertical, 110, -160, -1},
      {Orientation::Vertical, 220, -10, -1},  {Orientation::Vertical, 250, -10, -1},
      {Orientation::Vertical, 10, 5, -1},     {Orientation::Vertical, -1, -10, -1},
      {Orientation::Horizontal, 110, -10, 6}, {Orientation::Horizontal, 10, -260, 5},
      {Orientation::Horizontal, 10, -310, -1}, {Orientation::Horizontal, 110, -60, -1},
  };
  for (const PointCase& c : cases) {
    Bind(7, {100, 50, 0}, c.orientation);
    EXPECT_EQ(layout.GetIndexAtPoint(c.x, c.y), c.index) << c.orientation << " (" << c.x << ", " << c.y << ")";
    layout.Finalize();
  }
  Bind(20, {240, 50, 0});
  layout.SetScrollOffset({0, 75, 0});
  EXPECT_EQ(layout.GetIndexAtPoint(10, -30), 2) << "scrolled by a line and a half";
}

// ---- keys -----------------------------------------------------------------------------------------

struct KeyCase {
  ScrollBehavior::Value behavior;
  Orientation::Value orientation;
  int selected;
  int code;
  int focused;  // -1: the key is refused
};

TEST_F(TileLayoutTest, KeysMoveThroughTheGridAndStopAtItsEdges) {
  // 7 items of 100 x 100 in 240 x 320: vertical 2 columns, horizontal 3 rows.
  constexpr auto N = ScrollBehavior::Normal;
  constexpr auto S = ScrollBehavior::Snake;
  constexpr auto V = Orientation::Vertical;
  constexpr auto H = Orientation::Horizontal;
  // As the rows show, 37 and 230 move left, 231 right, 38 up and 40 down; 13 is refused. Without a
  // selection, 40 starts at the first item and 38 at the last. Snake steps through the items in
  // order: 38 from item 6 goes to 5, where Normal stays in its column, and 40 from the bottom of a
  // horizontal grid's first column goes on to item 3. Item 3 refuses 37 there, although item 2 is
  // to its left.
  const KeyCase cases[] = {
      {N, V, 0, 37, -1}, {N, V, 1, 37, 0},  {N, V, 1, 39, -1}, {N, V, 0, 231, 1}, {N, V, 2, 38, 0},
      {N, V, 0, 38, -1}, {N, V, 4, 40, 6},  {N, V, 5, 40, -1}, {N, V, -1, 40, 0}, {N, V, -1, 38, 6},
      {N, H, 0, 38, -1}, {N, H, 2, 40, -1}, {N, H, 1, 40, 2},  {N, H, 4, 37, 1},  {N, H, 4, 39, -1},
      {N, H, 1, 231, 4}, {N, H, 3, 230, 0}, {N, V, 0, 13, -1},
      {S, V, 6, 40, -1}, {S, V, 6, 38, 5},  {S, H, 2, 40, 3},  {S, V, -1, 40, 0}, {S, V, 3, 37, -1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "behavior " << c.behavior << " orientation " << c.orientation
                                      << " selected " << c.selected << " key " << c.code);
    Bind(7, {100, 100, 0}, c.orientation);
    layout.SetScrollBehavior(c.behavior);
    // The pass realizes the items; the key needs a node to give the focus to.
    layout.PerformLayout();
    generator.SelectIndex(c.selected);
    // The last case's item is gone by now, and its stale pointer must not pass for this case's
    // result.
    FocusItem::focused = nullptr;
    Key key(c.code);
    EXPECT_EQ(layout.ProcessKey(KeyboardEvent::Down, key), c.focused >= 0);
    // A refused key must leave the focus alone as well, so null is expected then. The test also
    // keeps -1 from being turned into an unsigned index.
    EXPECT_EQ(FocusItem::focused, c.focused >= 0 ? Item(static_cast<unsigned>(c.focused)) : nullptr);
    EXPECT_FALSE(layout.ProcessKey(KeyboardEvent::Up, key)) << "only key downs move";
    layout.Finalize();
  }
  EXPECT_TRUE(trace.Contains("HasFocus : 0"));
}

// ---- selection node -------------------------------------------------------------------------------

TEST_F(TileLayoutTest, TheSelectionNodeFollowsTheSelectedItemUnlessAScriptHandlesIt) {
  Bind(10, {240, 80, 0});
  Node selector;
  layout.SetSelectionNode(&selector);
  EXPECT_EQ(selector.GetParent(), &host.node) << "hosted in the list";
  EXPECT_FALSE(selector.GetVisible()) << "nothing selected";
  generator.SelectIndex(2);
  layout.PerformLayout();
  EXPECT_TRUE(selector.GetVisible());
  // The selector takes over the position of item 2: two rows of 80 down.
  EXPECT_EQ(Vector3F(selector.GetPosition().Get()).y, -160);
  // By reporting the hiding as handled, the script takes it over, so the layout must leave the
  // node as it is when the selection goes.
  layout.ExtendHideSelector.ConnectMember(&selector, +[](Node*, Node*, out_param<bool> handled) { handled.set(true); });
  generator.SelectIndex(-1);
  EXPECT_TRUE(selector.GetVisible()) << "the script kept it";
  // The selector is a local and dies before the fixture's host, so it is taken from the layout and
  // from the host's children first.
  layout.SetSelectionNode(nullptr);
  host.node.Detach(&selector);
}

TEST_F(TileLayoutTest, TheSelectionNodeIsShownOnBindingBeforeTheLayoutCountsAsInitialized) {
  // The count comes before the selection, so that index 2 exists when it is selected. Both precede
  // Bind, which then finds a selected item at once.
  collection->count = 10;
  generator.SelectIndex(2);
  Node selector;
  layout.SetSelectionNode(&selector);
  // Notes what IsInitialized answers at each call of the hook, so one comparison checks both how
  // often it ran and when.
  struct Seen {
    TileLayout* layout;
    std::vector<bool> initialized;
  } seen{&layout, {}};
  // This hook leaves `handled` alone, so the layout goes on to show the node itself.
  layout.ExtendShowSelector.ConnectMember(
      &seen, +[](Seen* s, Node*, out_param<bool>) { s->initialized.push_back(s->layout->IsInitialized()); });
  Bind(10, {240, 80, 0});
  EXPECT_EQ(seen.initialized, std::vector<bool>{false}) << "the hook ran once, while binding";
  EXPECT_TRUE(layout.IsInitialized());
  EXPECT_EQ(selector.GetParent(), &host.node) << "moved to the new host";
  EXPECT_TRUE(selector.GetVisible());
  layout.SetSelectionNode(nullptr);
  host.node.Detach(&selector);
}

// Named while unbound, the list itself (or a node above it) can't be its own selection node: binding
// drops it (kept, the list's update would lead back into itself without end).
TEST_F(TileLayoutTest, ASelectionNodeNamedWhileUnboundThatHoldsTheListIsDroppedOnBinding) {
  layout.SetSelectionNode(&host.node);
  EXPECT_EQ(layout.GetSelectionNode(), &host.node) << "unbound, nothing tells";
  Bind(10, {240, 80, 0});
  EXPECT_EQ(layout.GetSelectionNode(), nullptr);
}

// A handler of the generator's reset that binds the layout anew while it unbinds (a list attached
// again as it leaves the tree) does not leave it listening: Finalize ends with the layout unbound
// and deaf to the generator, which its owner may outlive it with.
TEST_F(TileLayoutTest, ALayoutBoundAgainWhileItUnbindsEndsUnboundAndDeaf) {
  // Taken before binding, because the generator may have listeners of its own. The test asks for a
  // return to this number, not to zero.
  const int listening = generator.SelectedIndexChanged.GetConnectedCount();
  Bind(10, {240, 80, 0});
  // Realizes items; without them the reset would destroy none and the handler below would not run.
  layout.PerformLayout();
  struct Rebind {
    TileLayout* layout;
    IItemGenerator* generator;
    IItemHost* host;
    bool done;
  } rebind{&layout, &generator, &host, false};
  generator.ItemDestroyed.ConnectMember(&rebind, +[](Rebind* r, IListItem*) {
    // The flag is set before Initialize is called, so items destroyed during that call don't start
    // another binding from within it.
    if (!std::exchange(r->done, true)) r->layout->Initialize(r->generator, r->host);
  });
  layout.Finalize();
  EXPECT_TRUE(rebind.done);
  EXPECT_FALSE(layout.IsInitialized());
  EXPECT_EQ(generator.SelectedIndexChanged.GetConnectedCount(), listening);
}

// ---- scrolling ------------------------------------------------------------------------------------

TEST_F(TileLayoutTest, AGlideOfOnePixelPerMillisecondCoversAboutHalfAThousandPixels) {
  // 1000 rows of 50 pixels leave far more room than the glide needs, so the end of the list can't
  // cut it short.
  Bind(1000, {240, 50, 0});
  layout.PerformLayout();
  layout.ApplyMomentum({0, 1, 0});
  float previous = 0;
  float lastMove = 0;
  int passes = 0;
  // The limit on passes turns a glide that doesn't end into a failed check instead of a test that
  // hangs.
  while (layout.IsScrolling() && passes < 1000) {
    layout.PerformLayout();
    const float now = layout.GetScrollOffset().y;
    // Passes that don't move are left out, so lastMove holds the size of the last real step when
    // the loop ends.
    if (now != previous) lastMove = now - previous;
    previous = now;
    ++passes;
  }
  EXPECT_FALSE(layout.IsScrolling());
  EXPECT_NEAR(layout.GetScrollOffset().y, 499.5, 1.5);
  EXPECT_GE(lastMove, 0.05f) << "the glide stops at the first step below the threshold";
  EXPECT_LT(lastMove, 0.1f);
}

TEST_F(TileLayoutTest, ResettingTheScrollingDuringAGlideGoesOnFromTheStart) {
  Bind(100, Vector3F(240, 50, 0));
  layout.ApplyMomentum(Vector3F(0, 1, 0));
  // Four passes carry the list beyond 100 pixels, so an offset below 34 later can only come from a
  // restart at 0.
  for (int i = 0; i < 4; ++i) layout.PerformLayout();
  ASSERT_GT(layout.GetScrollOffset().y, 100);
  // Sets the offset back but leaves the momentum, which is why the next pass moves on from 0.
  layout.ResetScrolling();
  layout.PerformLayout();
  EXPECT_GT(layout.GetScrollOffset().y, 0);
  EXPECT_LT(layout.GetScrollOffset().y, 34) << "one frame of the glide from the start";
}

TEST_F(TileLayoutTest, AListEmptiedWhileSettlingShowsNewEntriesAtOnce) {
  Bind(40, Vector3F(240, 50, 0));
  layout.ApplyMomentum(Vector3F(0, 10, 0));
  // 40 rows of 50 in 320 pixels allow offsets up to 1680. The loop stops at the first pass beyond
  // that, while the list is still on its way back.
  for (int i = 0; i < 12 && layout.GetScrollOffset().y <= layout.GetMaxScrollOffset().y; ++i) layout.PerformLayout();
  ASSERT_GT(layout.GetScrollOffset().y, layout.GetMaxScrollOffset().y) << "past the end, settling";
  // The count is changed before the event is fired, so that a handler that asks for it gets the
  // new number.
  collection->count = 0;
  collection->ItemsRemoved.Fire(0, 40);
  layout.PerformLayout();
  EXPECT_EQ(layout.GetVisibleCount(), 0);
  collection->count = 40;
  collection->ItemsAdded.Fire(0, 40);
  layout.PerformLayout();
  EXPECT_EQ(layout.GetVisibleHeadIndex(), 0);
  // 320 / 50 is 6.4, so the seventh row is partly shown.
  EXPECT_EQ(layout.GetVisibleCount(), 7);
  EXPECT_TRUE(Item(0)->GetVisible());
  EXPECT_FALSE(layout.IsScrolling());
}

// Far into a list of a million rows of 80 pixels, drags of single pixels move the items by single
// pixels up to the end.
TEST_F(TileLayoutTest, AMillionRowsScrollByPixelsToTheEnd) {
  Bind(1000000, Vector3F(240, 80, 0));
  // A float near 80 million has steps of 8, so adding 1 to it changes nothing. The items can only
  // follow single pixels if the layout keeps its position finer than the float it returns. This
  // end, 79999680, is a multiple of 8 and so is exact, as is the start 200 pixels before it.
  const float end = layout.GetMaxScrollOffset().y;
  ASSERT_EQ(end, 80000000 - 320);
  layout.SetScrollOffset(Vector3F(0, end - 200, 0));
  layout.PerformLayout();
  // Row 999996 starts at 79999680, exactly the greatest offset. Its node is therefore at -200 at
  // the start and reaches 0 with the last of the 200 steps.
  const unsigned last = 999999, watched = last - 3;  // the row that ends at the top
  ASSERT_NE(Item(watched), nullptr);
  for (int step = 1; step <= 200; ++step) {
    layout.ApplyScrollDelta(Vector3F(0, 1, 0));
    layout.PerformLayout();
    ASSERT_EQ(NodeY(watched), -200 + step) << step;
  }
  EXPECT_EQ(NodeY(last), -240) << "the last row ends at the viewport's bottom";
  layout.ApplyScrollDelta(Vector3F(0, 1, 0));
  layout.PerformLayout();
  EXPECT_EQ(NodeY(last), -240) << "no further";
  // Neither distance is a multiple of 8, so both would go wrong in plain float sums. They also
  // show that the pixel refused at the end was not stored up: the way back starts at once.
  for (const int delta : {-3, -5}) {
    const float before = NodeY(last);
    layout.ApplyScrollDelta(Vector3F(0, static_cast<float>(delta), 0));
    layout.PerformLayout();
    EXPECT_EQ(NodeY(last), before + delta);
  }
}

TEST_F(TileLayoutTest, AnOverscrolledListSettlesExactlyIntoRangeThenReportsRest) {
  Bind(30, {240, 50, 0});
  int finished = 0;
  layout.onMomentumFinish.ConnectMember(&finished, +[](int* n) { ++*n; });
  // Needed for the offset of -50, which would otherwise be held at 0.
  layout.SetDisableScrollClamping(true);
  layout.SetScrollOffset({0, -50, 0});
  int passes = 0;
  while (finished == 0 && passes < 50) {
    layout.PerformLayout();
    ++passes;
  }
  EXPECT_LE(passes, 13);
  // Compared exactly: the last step has to land on the limit and not merely near it.
  EXPECT_EQ(layout.GetScrollOffset().y, 0.0f);
  EXPECT_FALSE(layout.IsScrolling());
}

TEST_F(TileLayoutTest, UnclampedOffsetsMustBeFinite) {
  Bind(30, {240, 50, 0});
  layout.SetDisableScrollClamping(true);
  layout.SetScrollOffset({0, -20, 0});
  // A value that is not finite is refused and the former offset stays, here -20.
  layout.SetScrollOffset({0, NAN, 0});
  EXPECT_EQ(layout.GetScrollOffset().y, -20);
  layout.SetScrollOffset({INFINITY, 0, 0});
  EXPECT_EQ(layout.GetScrollOffset().x, 0);
  layout.SetDisableScrollClamping(false);
  // With clamping on, infinity is simply a number beyond the end and is cut to the greatest
  // offset.
  layout.SetScrollOffset({0, INFINITY, 0});
  EXPECT_EQ(layout.GetScrollOffset().y, layout.GetMaxScrollOffset().y);
}

TEST_F(TileLayoutTest, AllowingScrollToEndLetsTheLastRowReachTheTop) {
  host.viewport = {240, 200, 0};
  Bind(10, {240, 50, 0});
  // Ten rows of 50 less the viewport of 200 gives 300. With scrolling to the end allowed, the
  // limit is the top of the last row, 9 * 50 = 450.
  EXPECT_EQ(layout.GetMaxScrollOffset().y, 300);
  layout.SetAllowScrollToEnd(true);
  EXPECT_EQ(layout.GetMaxScrollOffset().y, 450);
  layout.SetScrollOffset({0, 1000, 0});
  EXPECT_EQ(layout.GetScrollOffset().y, 450);
}

struct JumpCase {
  unsigned index;
  // An int because alignments combine as flags, as in Top | Left; it is cast back for the call.
  int alignment;
  float from;
  float to;
};

TEST_F(TileLayoutTest, JumpAlignments) {
  // 10 rows of 50 in a 200-pixel viewport: offsets 0 to 300.
  host.viewport = {240, 200, 0};
  // Top of row 9 would be 450 and is cut to 300. Bottom of row 5 is 6 * 50 - 200 = 100, and for
  // row 2 the result of -50 becomes 0. ClosestVertical moves as little as it can: row 5 comes up
  // from below to 100, row 1 comes down from above to 50, and row 3 is in full view and stays.
  // Index 10 is past the last item and moves nothing.
  const JumpCase cases[] = {
      {5, ListAlignment::Top, 0, 250},       {9, ListAlignment::Top | ListAlignment::Left, 0, 300},
      {5, ListAlignment::Bottom, 0, 100},    {2, ListAlignment::Bottom, 100, 0},
      {5, ListAlignment::ClosestVertical, 0, 100}, {1, ListAlignment::ClosestVertical, 100, 50},
      {3, ListAlignment::ClosestVertical, 100, 100}, {10, ListAlignment::Top, 100, 100},
  };
  Bind(10, {240, 50, 0});
  for (const JumpCase& c : cases) {
    layout.SetScrollOffset({0, c.from, 0});
    layout.JumpToIndex(c.index, static_cast<ListAlignment::Value>(c.alignment), ListAlignmentOptions::Snap);
    EXPECT_EQ(layout.GetScrollOffset().y, c.to) << "index " << c.index << " alignment " << c.alignment;
    // Back to the same start, so the animated jump has the whole way to go and must end where the
    // immediate one did.
    layout.SetScrollOffset({0, c.from, 0});
    layout.JumpToIndex(c.index, static_cast<ListAlignment::Value>(c.alignment), ListAlignmentOptions::Animate);
    for (int pass = 0; pass < 5; ++pass) layout.PerformLayout();
    EXPECT_EQ(layout.GetScrollOffset().y, c.to) << "animated: index " << c.index << " alignment " << c.alignment;
  }
}

TEST_F(TileLayoutTest, AnAnimatedJumpDoesNotMoveWithMomentumDisabled) {
  host.viewport = {240, 200, 0};
  Bind(10, {240, 50, 0});
  layout.DisableMomentum();
  layout.JumpToIndex(5, ListAlignment::Top, ListAlignmentOptions::Animate);
  for (int pass = 0; pass < 5; ++pass) layout.PerformLayout();
  EXPECT_EQ(layout.GetScrollOffset().y, 0);
  EXPECT_FALSE(layout.IsScrolling());
  // Tells a jump that was set up but not carried out from one that was ignored: 5 * 50 is stored
  // as the target.
  EXPECT_EQ(layout.m_SettleTarget.y, 250) << "the animation is set up";
}

// ---- scrolling through the scroll library -------------------------------------------------------------

class TileLayoutLibraryTest : public TileLayoutTest {
 protected:
  void SetUp() override {
    // The generator has to be ready first. The instance is handed to the layout here, before any
    // test binds it.
    TileLayoutTest::SetUp();
    host.viewport = {240, 200, 0};
    instance = scrollLibrary.Create();
    ASSERT_NE(instance, nullptr);
    layout.SetScrollInstance(instance, nullptr);
  }
  void TearDown() override {
    // The layout lets go of the instance before it is released, because the base class still
    // unbinds the layout afterwards.
    layout.SetScrollInstance(nullptr, nullptr);
    scrollLibrary.Release(instance);
    TileLayoutTest::TearDown();
  }
  // Passes until the list reports rest (at most `limit`); the number run.
  int PassesToRest(int limit = 20) {
    // Compares with the count at the start, so it can be used several times in a test. CountRests
    // must have been called, or the loop runs to its limit.
    const int before = finished;
    int passes = 0;
    while (finished == before && passes < limit) {
      layout.PerformLayout();
      ++passes;
    }
    return passes;
  }
  void CountRests() { layout.onMomentumFinish.ConnectMember(&finished, +[](int* n) { ++*n; }); }

  t7test::ScrollLibraryInUse scrollLibrary;
  ScriptedQuenroScroll* instance = nullptr;
  int finished = 0;
};

TEST_F(TileLayoutLibraryTest, TheTargetSnapIsTheNearerRowOrTheOneTheListMovesTo) {
  // 20 rows of 50 in one column.
  Bind(20, {240, 50, 0});
  const struct {
    float offset, velocity;
    bool bouncing;
    bool snaps;
    unsigned index;
  } cases[] = {
      {75, 0, false, true, 1},   // equally far: the row the offset is in
      {76, 0, false, true, 2},   {74, 0, false, true, 1},  {75, 3, false, true, 2},
      {75, -3, false, true, 1},  {75, 10, false, false, 0},  // too fast to snap
      {75, 20, true, true, 19},  // bouncing at the end
      {-30, -20, true, true, 0}, // bouncing at the top
      {-60, 0, false, true, 0},  // pulled above the top: the first row, not the last
  };
  // Lets the offsets of -30 and -60 stand; clamped, they would both be tested as 0.
  layout.SetDisableScrollClamping(true);
  for (const auto& c : cases) {
    layout.SetScrollOffset({0, c.offset, 0});
    // Momentum is set directly and no pass is run, so the velocity that is judged is exactly the
    // one in the table.
    layout.m_Momentum.y = c.velocity;
    instance->bouncing = c.bouncing;
    // A marker value: when there is no snap, the index must be left untouched.
    unsigned index = 12345;
    EXPECT_EQ(layout.CalculateTargetSnap(index), c.snaps) << "offset " << c.offset << " velocity " << c.velocity;
    EXPECT_EQ(index, c.snaps ? c.index : 12345u) << "offset " << c.offset << " velocity " << c.velocity;
  }
  layout.SetOrientation(Orientation::Horizontal);
  unsigned index = 0;
  EXPECT_FALSE(layout.CalculateTargetSnap(index)) << "only vertical grids snap";
  layout.SetOrientation(Orientation::Vertical);
  layout.SetScrollInstance(nullptr, nullptr);
  EXPECT_FALSE(layout.CalculateTargetSnap(index)) << "not without an instance";
}

TEST_F(TileLayoutLibraryTest, TheListFollowsTheLibrarysPositionsAndRestsWhenTheyStop) {
  Bind(20, {240, 50, 0});
  CountRests();
  EXPECT_TRUE(layout.SupportsSnapping());
  // The layout takes one position a pass. Momentum is the difference between two of them: 130 - 30
  // = 100.
  instance->positions = {{0, 30}, {0, 130}};
  layout.PerformLayout();
  EXPECT_EQ(layout.GetScrollOffset().y, 30);
  layout.PerformLayout();
  EXPECT_EQ(layout.GetScrollOffset().y, 130);
  EXPECT_EQ(layout.GetMomentum().y, 100) << "the last step";
  EXPECT_EQ(layout.GetVisibleHeadIndex(), 2);
  EXPECT_EQ(NodeY(3), -(150 - 130));
  EXPECT_EQ(finished, 0);
  instance->scrolling = true;
  EXPECT_TRUE(layout.IsScrolling()) << "the instance's answer";
  instance->scrolling = false;
  // The positions have run out, so the first pass without movement reports the rest.
  EXPECT_EQ(PassesToRest(), 1);
  EXPECT_TRUE(instance->TakeTold().empty()) << "nothing to tell it without snapping";
}

TEST_F(TileLayoutLibraryTest, ASlowListSnapsToTheRowItMovesTowards) {
  Bind(20, {240, 50, 0});  // 1000 pixels in a 200-pixel viewport
  CountRests();
  layout.EnableSnapping();
  // The first step of 70 is too fast to snap. The second, of 6 downwards, is slow enough and picks
  // row 2 at 100 as the target.
  instance->positions = {{0, 70}, {0, 76}};
  layout.PerformLayout();
  EXPECT_FALSE(layout.m_LibraryAnimating) << "too fast to snap";
  // Moving down by 6: a jump to row 2, which the next pass starts in the library.
  layout.PerformLayout();
  EXPECT_EQ(layout.m_SettleTarget.y, 100);
  EXPECT_TRUE(instance->TakeTold().empty());
  layout.PerformLayout();
  EXPECT_EQ(finished, 0) << "not at rest while the jump begins";
  // SetLimits carries the content height, the viewport height and the present offset; Start
  // carries the speed. Neither is sent in the pass that chose the row, but in the one after it.
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(1000,200,76)", "Start(1)"}));
  // Slow and still far from the row: kept going at the least snapping speed.
  instance->positions = {{0, 80}};
  layout.PerformLayout();
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(1000,200,80)", "Start(0.3)"}));
  // Passing the row ends the jump exactly on it and stops the library.
  instance->positions = {{0, 95}, {0, 103}};
  layout.PerformLayout();
  EXPECT_TRUE(instance->TakeTold().empty());
  EXPECT_EQ(finished, 0);
  layout.PerformLayout();
  EXPECT_EQ(layout.GetScrollOffset().y, 100);
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(1000,200,100)", "Start(0)"}));
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(layout.m_Snapping);
}

TEST_F(TileLayoutLibraryTest, AnAnimatedJumpRunsThroughTheLibraryAndEndsOnItsTarget) {
  Bind(100, {240, 50, 0});
  CountRests();
  // Row 60 starts at 3000 of the 5000 pixels, within the range, so the jump can end exactly on it.
  layout.JumpToIndex(60, ListAlignment::Top, ListAlignmentOptions::Animate);
  EXPECT_EQ(layout.GetScrollOffset().y, 0) << "nothing moves before the library does";
  layout.PerformLayout();
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(5000,200,0)", "Start(2.5)"}));
  EXPECT_EQ(finished, 0) << "not at rest while the jump begins";
  // Still more than 1000 pixels away: the library is pushed again.
  instance->positions = {{0, 900}};
  layout.PerformLayout();
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(5000,200,900)", "Start(2.5)"}));
  // 2400 leaves 600 pixels, so there is no further push. 3100 has passed the target, which ends
  // the jump at 3000.
  instance->positions = {{0, 2400}, {0, 3100}};
  layout.PerformLayout();
  EXPECT_TRUE(instance->TakeTold().empty());
  layout.PerformLayout();
  EXPECT_EQ(layout.GetScrollOffset().y, 3000);
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(5000,200,3000)", "Start(0)"}));
  EXPECT_EQ(finished, 1);

  // Upwards, and a jump to where the list is only asks for a pass.
  layout.JumpToIndex(60, ListAlignment::Top, ListAlignmentOptions::Animate);
  EXPECT_FALSE(layout.m_LibraryAnimating);
  layout.JumpToIndex(2, ListAlignment::Top, ListAlignmentOptions::Animate);
  EXPECT_EQ(layout.m_LibraryDirection, -1);
  layout.PerformLayout();
  // Row 2 is at 100, above the present 3000, so the same speed is sent with a minus sign.
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(5000,200,3000)", "Start(-2.5)"}));
}

TEST_F(TileLayoutLibraryTest, AListAtRestBeyondAnEndIsHandedBackToTheLibraryOnce) {
  Bind(20, {240, 50, 0});
  CountRests();
  layout.SetDisableScrollClamping(true);
  layout.SetScrollOffset({0, -40, 0});
  // The speed the library is started with here is the one the instance supplies, not one of the
  // layout's own.
  instance->speed = -1.5f;
  layout.PerformLayout();
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(1000,200,-40)", "Start(-1.5)"}));
  layout.PerformLayout();
  EXPECT_TRUE(instance->TakeTold().empty()) << "once until rest";
  EXPECT_EQ(finished, 0) << "not at rest outside the range";
  // Two passes follow the positions back to 0 and the third finds no movement, which makes three.
  // Rest also clears the correction mark, so a later overscroll can be handed over again.
  instance->positions = {{0, -10}, {0, 0}};
  EXPECT_EQ(PassesToRest(), 3);
  EXPECT_EQ(layout.GetScrollOffset().y, 0);
  EXPECT_FALSE(layout.m_LibraryCorrected);
}

TEST_F(TileLayoutLibraryTest, WithoutAnInstanceTheListSettlesByItselfAndStopsAskingForPasses) {
  Bind(20, {240, 50, 0});  // offsets 0 to 800
  CountRests();
  // Takes away what SetUp connected, so the layout has to use its own settling for both ends and
  // for the jump.
  layout.SetScrollInstance(nullptr, nullptr);
  layout.SetDisableScrollClamping(true);
  for (const float pulled : {-40.0f, 900.0f}) {
    const float end = pulled < 0 ? 0 : 800;
    layout.SetScrollOffset({0, pulled, 0});
    EXPECT_LE(PassesToRest(), 13) << pulled << ": settles instead of waiting for a library that is not there";
    EXPECT_EQ(layout.GetScrollOffset().y, end);
    EXPECT_FALSE(layout.IsScrolling());
    // At rest a pass must not ask the host for another one, or the list would keep updating for
    // good.
    const int updates = host.updates;
    layout.PerformLayout();
    EXPECT_EQ(host.updates, updates) << pulled << ": no pass asked for at rest";
  }
  layout.JumpToIndex(5, ListAlignment::Top, ListAlignmentOptions::Animate);
  EXPECT_LE(PassesToRest(), 13) << "the jump settles by itself";
  EXPECT_EQ(layout.GetScrollOffset().y, 250);
}

TEST_F(TileLayoutLibraryTest, AnImmediateJumpFirstLetsAMovingLibraryComeToRest) {
  Bind(20, {240, 50, 0});
  // Installed before the jump, so that the waits between asks show as exact differences on a clock
  // that starts at 1000.
  t7test::ScopedVirtualClock clock(1000);
  instance->scrolling = true;
  instance->positions = {{0, 10}, {0, 20}, {0, 25}};
  layout.JumpToIndex(5, ListAlignment::Top, ListAlignmentOptions::Snap);
  EXPECT_EQ(instance->TakeTold(), std::vector<std::string>{"Start(0)"});
  // Three positions and a fourth ask that finds no movement make four asks with three waits
  // between them, hence 1030.
  EXPECT_EQ(instance->newPositionAsks, 4) << "until it reports no movement";
  EXPECT_EQ(platform::TickCount(), 1030u) << "10 ms between asks";
  EXPECT_EQ(layout.GetScrollOffset().y, 250);

  // More positions than the layout will ask for, so the limit ends the wait. Ten asks have nine
  // waits between them: 1030 + 90 = 1120.
  instance->positions.assign(15, QuenroScrollPoint{0, 7});
  instance->newPositionAsks = 0;
  layout.JumpToIndex(1, ListAlignment::Top, ListAlignmentOptions::Snap);
  EXPECT_EQ(instance->newPositionAsks, 10) << "at most ten asks";
  EXPECT_EQ(instance->TakeTold(), std::vector<std::string>{"Start(0)"});
  EXPECT_EQ(platform::TickCount(), 1120u);
  EXPECT_EQ(layout.GetScrollOffset().y, 50);

  instance->scrolling = false;
  instance->newPositionAsks = 0;
  layout.JumpToIndex(2, ListAlignment::Top, ListAlignmentOptions::Snap);
  EXPECT_EQ(instance->newPositionAsks, 0) << "a library at rest is not stopped";
  EXPECT_TRUE(instance->TakeTold().empty());
}

}  // namespace
