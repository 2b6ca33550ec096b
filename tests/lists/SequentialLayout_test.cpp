// SequentialLayout_test.cpp - the sequential layout made by a script over a generator of records of
// set heights in a stand-in list: the window of records, placement, settling and clamping, jumps,
// hit testing, focus and keys, a generator that makes no items, collection resets, and the pass the
// scroll library drives (against its scripted stand-in instance).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "bindings/ModuleState.h"
#include "ListTestDoubles.h"
#include "support/CapturedTrace.h"
#include "support/ScrollLibraryInUse.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/lists/SequentialItemGeneratorBase.h"
#include "tessel7/lists/SequentialLayout.h"
#include "tessel7/lists/VectorNotify.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using listtest::StandInHost;
using listtest::StandInPlatform;

// An item that takes the focus when asked (no movie needed) and remembers the last one that did.
struct FocusableItem : ComponentListItem {
  using ComponentListItem::Focus;
  // Reports success without a scene that could grant focus, so a test learns which item the layout
  // chose by comparing `focused` with a record's item.
  bool Focus() override {
    focused = this;
    return true;
  }
  // One slot shared by all items and not cleared between tests, so compare it only after the test
  // itself has made something take the focus, and only as an address: the item behind it may be
  // gone.
  static inline Node* focused = nullptr;
};

// Records as tall as `height` says for their entry; items take the focus. Without `items` it makes
// none.
class HeightGenerator : public SequentialItemGeneratorBase<int> {
 public:
  using SequentialItemGeneratorBase::SequentialItemGeneratorBase;
  // A null answer leaves the record in the run without an item, which is the state the layout then
  // has to cope with.
  IListItem* InternalCreateNode(const int&) override { return items ? new FocusableItem : nullptr; }
  // Looks the height up by the entry's value, not by the record's index, so a height stays with
  // its entry as the run grows, shrinks or restarts. The generator keeps an answered size per
  // record, so set `height` before the records are first laid out.
  Vector3F InternalGetItemSize(const Vector3F& viewport, const Vector3F&, const Vector3F&, int index) override {
    return Vector3F(viewport.x, height(GetDataByRealizedIndex(index)), 0);
  }
  std::function<float(int)> height = [](int) { return 30.0f; };
  bool items = true;
};

// Twenty entries whose values equal their indexes, 30 pixels each, make a list 600 high in a
// viewport of 100, so the last offset without overscroll is 500. The expected numbers below follow
// from this unless a test changes the heights, the count or the viewport.
struct SequentialLayoutTest : ::testing::Test {
  SequentialLayoutTest() {
    for (int i = 0; i < 20; ++i) entries->push_back(i);
    host.viewport = Vector3F(240, 100, 0);
    generator.Initialize(&host, &platform, &library);
    EXPECT_EQ(state.Run("layout = SequentialLayout()"), "");
    // Borrowed from the script global of the same name. A constructor cannot use ASSERT_*, so a
    // failed creation leaves null here and the destructor checks for it.
    layout = state.Object<SequentialLayout>("layout", state.Type(u"_p_tessel7__SequentialLayout"));
    if (layout) layout->Initialize(&generator, &host);
  }
  // The layout listens to the generator, so it is unbound first. A test that finalizes the layout
  // itself must set `layout` to null.
  ~SequentialLayoutTest() override {
    if (layout) layout->Finalize();
    generator.Finalize();
  }
  // Runs passes while the layout asks for one, at most `limit`; answers how many ran.
  int Settle(int limit) {
    // The limit ends the loop for a layout that never comes to rest. Callers pass one more than
    // they accept, or check RequiresLayout() afterwards, to tell settled from cut off.
    int passes = 0;
    while (passes < limit && layout->RequiresLayout()) {
      layout->PerformLayout();
      ++passes;
    }
    return passes;
  }
  // Takes an index into the realized records, where hidden ones before the head count too, so
  // Entry(0) need not be the first entry shown.
  int Entry(int r) { return generator.RealizedIndexToCollectionIndex(r); }
  // Node y grows upwards while content y grows downwards: a record's node stands at offset minus
  // top, so top 30 at offset 45 gives 15.
  float NodeY(int r) { return Vector3F(generator.GetItem(r)->GetPosition().Get()).y; }

  t7test::CapturedTrace trace;
  bindingtest::ModuleState state;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  // Declared before the generator, which is constructed from this pointer.
  boost::intrusive_ptr<VectorNotify<int>> entries{new VectorNotify<int>};
  HeightGenerator generator{entries.get()};
  SequentialLayout* layout = nullptr;
};

TEST_F(SequentialLayoutTest, TheWindowCoversTheViewport) {
  ASSERT_NE(layout, nullptr);
  layout->PerformLayout();
  EXPECT_EQ(generator.GetHeadIndex(), 0);
  EXPECT_EQ(Entry(generator.GetTailIndex()), 3) << "the bottom of record 3, 120, is the first past 100";
  EXPECT_EQ(layout->GetWindowHeight(), 120);
  EXPECT_EQ(layout->GetVisibleCount(), 4);

  // The viewport now spans content 45 to 145: record 1 (30 to 60) is the first to reach into it
  // and record 4 (120 to 150) the first to pass its bottom.
  layout->SetScrollOffset(Vector3F(0, 45, 0));
  layout->PerformLayout();
  EXPECT_EQ(Entry(generator.GetHeadIndex()), 1);
  EXPECT_EQ(Entry(generator.GetTailIndex()), 4);
  EXPECT_EQ(layout->GetHeadTop(), 30);
  EXPECT_EQ(NodeY(generator.GetHeadIndex()), 15);
  EXPECT_TRUE(generator.GetItem(generator.GetHeadIndex())->GetVisible());
  // This index counts entries in the collection, unlike GetHeadIndex(), which counts realized
  // records.
  EXPECT_EQ(layout->GetVisibleHeadIndex(), 1);
  // Points use node coordinates, so y -20 is 20 pixels below the viewport's top: 45 + 20 = 65,
  // inside record 2 (60 to 90), one after the head.
  EXPECT_EQ(layout->GetRealizedIndexAtPoint(0, -20), generator.GetHeadIndex() + 1) << "content y 65 is record 2";
  EXPECT_EQ(layout->GetRealizedIndexAtPoint(0, -1000), -1);
}

TEST_F(SequentialLayoutTest, ARecordOfNoHeightIsPlacedButNeverShown) {
  generator.height = [](int entry) { return entry == 1 ? 0.0f : 30.0f; };
  layout->PerformLayout();
  // Record 1 starts at 30 and adds nothing, so record 2 starts at 30 as well and both nodes stand
  // at -30; only their visibility differs.
  EXPECT_EQ(NodeY(1), -30);
  EXPECT_FALSE(generator.GetItem(1)->GetVisible());
  EXPECT_TRUE(generator.GetItem(2)->GetVisible());
  EXPECT_EQ(NodeY(2), -30);
}

TEST_F(SequentialLayoutTest, ResettingTheScrollingDuringAGlideGoesOnFromTheStart) {
  layout->PerformLayout();
  layout->ApplyMomentum(Vector3F(0, 1, 0));
  for (int i = 0; i < 4; ++i) layout->PerformLayout();
  // Makes sure the glide has gone far enough that the small offset after the reset can only come
  // from starting again.
  ASSERT_GT(layout->GetScrollOffset().y, 100);
  layout->ResetScrolling();
  layout->PerformLayout();
  // Above 0 shows that the reset did not stop the glide, and below 34 that the distance covered
  // before it was dropped.
  EXPECT_GT(layout->GetScrollOffset().y, 0);
  EXPECT_LT(layout->GetScrollOffset().y, 34) << "one frame of the glide from the start";
}

TEST_F(SequentialLayoutTest, PulledAboveTheFirstRecordItSettlesOrIsClamped) {
  layout->PerformLayout();
  layout->SetScrollOffset(Vector3F(0, -60, 0));
  layout->PerformLayout();
  EXPECT_TRUE(layout->IsScrolling()) << "the pass that finds the list pulled starts settling";
  // The limit is one above the accepted 13, so a list that fails to settle in time answers 14 and
  // fails here.
  EXPECT_LE(Settle(14), 13);
  EXPECT_FALSE(layout->RequiresLayout());
  EXPECT_EQ(layout->GetScrollOffset().y, 0);
  EXPECT_FALSE(layout->IsScrolling());

  layout->DisableMomentum();
  // The same pull again, but with momentum off a single pass must bring the offset back to 0.
  layout->SetScrollOffset(Vector3F(0, -60, 0));
  layout->PerformLayout();
  EXPECT_EQ(layout->GetScrollOffset().y, 0) << "at once";
}

TEST_F(SequentialLayoutTest, JumpingToTheBottomAlignsTheRecordsEnd) {
  host.viewport = Vector3F(240, 200, 0);
  generator.height = [](int) { return 50.0f; };
  layout->PerformLayout();
  layout->JumpToIndex(7, ListAlignment::Bottom, ListAlignmentOptions::Animate);
  // A jump restarts the run with its record at content 0. Record 7 then spans 0 to 50, and ending
  // it at the bottom of a viewport of 200 needs the offset 50 - 200 = -150.
  EXPECT_EQ(layout->GetScrollOffset().y, -150) << "immediate even when animated";
  layout->PerformLayout();
  // Going up from record 7 at 0, records 6, 5 and 4 start at -50, -100 and -150, so record 4 is
  // the head.
  EXPECT_EQ(Entry(generator.GetHeadIndex()), 4);
  EXPECT_EQ(layout->GetHeadTop(), -150);
  EXPECT_EQ(layout->GetScrollOffset().y, -150);
  layout->JumpToIndex(20, ListAlignment::Bottom, ListAlignmentOptions::Snap);
  // Record 0 of the run is still entry 4; an accepted jump would have restarted the run elsewhere.
  EXPECT_EQ(Entry(0), 4) << "past the count nothing happens";
  // The vertical choice is the low four bits: 6 is not Bottom; Bottom with Left is.
  layout->JumpToIndex(7, static_cast<ListAlignment::Value>(6), ListAlignmentOptions::Snap);
  // An unrecognized vertical choice puts the record at the viewport's top, which is offset 0
  // because content starts at the jumped record.
  EXPECT_EQ(layout->GetScrollOffset().y, 0);
  layout->JumpToIndex(7, static_cast<ListAlignment::Value>(ListAlignment::Bottom + ListAlignment::Left),
                      ListAlignmentOptions::Snap);
  EXPECT_EQ(layout->GetScrollOffset().y, -150);
}

TEST_F(SequentialLayoutTest, KeysWithoutSelectionFocusTheHeadOrTheTail) {
  layout->PerformLayout();
  Key down(40), up(38);
  // The first argument tells a press from a release, the second which key it was;
  // KeyboardEvent::Up is not the up key.
  EXPECT_TRUE(layout->ProcessKey(KeyboardEvent::Down, down));
  EXPECT_EQ(FocusableItem::focused, generator.GetItem(generator.GetHeadIndex()));
  EXPECT_TRUE(layout->ProcessKey(KeyboardEvent::Down, up));
  EXPECT_EQ(FocusableItem::focused, generator.GetItem(generator.GetTailIndex()));
  EXPECT_FALSE(layout->ProcessKey(KeyboardEvent::Up, down)) << "only key downs move";
}

TEST_F(SequentialLayoutTest, DownAtTheEndFocusesTheLastRecordInTheWindow) {
  // Each removal at index 10 brings the next entry into that place, so ten of them leave entries 0
  // to 9, a list 300 high.
  for (int i = 0; i < 10; ++i) entries->remove(10);
  layout->DisableMomentum();
  layout->PerformLayout();
  // 300 - 100 = 200 is the last valid offset, so clamping leaves it alone and record 9 ends at the
  // viewport's bottom.
  layout->SetScrollOffset(Vector3F(0, 200, 0));
  Settle(3);
  const int last = generator.GetRealizedItemCount() - 1;
  ASSERT_EQ(Entry(last), 9);
  // The head's index must exceed the window's own length of four records, so that mixing up an
  // index in the run with a position in the window would pick the wrong record.
  ASSERT_GT(generator.GetHeadIndex(), 3) << "records wait hidden before the head";
  generator.SelectRealizedIndex(last - 1);
  Key down(40);
  EXPECT_TRUE(layout->ProcessKey(KeyboardEvent::Down, down));
  EXPECT_EQ(FocusableItem::focused, generator.GetItem(last));
}

TEST_F(SequentialLayoutTest, FocusedRecordsAreBroughtIntoView) {
  layout->PerformLayout();
  // The generator hands out IListItem, while the notification takes the scene object, hence the
  // cast across.
  auto* item = dynamic_cast<SceneGraphObject*>(generator.GetItem(3));
  layout->NotifyChildHasFocus(item, nullptr);
  EXPECT_EQ(generator.GetSelectedIndex(), 3);
  Settle(20);
  // Record 3 spans 90 to 120, so the least scrolling that shows it whole is 120 - 100 = 20.
  EXPECT_EQ(layout->GetScrollOffset().y, 20) << "record 3 ends at the viewport's bottom";
}

TEST_F(SequentialLayoutTest, RecordsWithoutItemsAreSkipped) {
  // Set before the first pass, since a record that already has an item keeps it.
  generator.items = false;
  layout->PerformLayout();
  EXPECT_TRUE(trace.Contains("pNode != NULL"));
  // The point lies inside record 0, which has its height but no item, so the hit test finds
  // nothing to answer with.
  EXPECT_EQ(layout->GetRealizedIndexAtPoint(0, -10), -1);
  EXPECT_FALSE(layout->AcceptFocus(FocusMovedDirection::Down));
}

TEST_F(SequentialLayoutTest, AResetKeepsTheOffsetAndRestartsAtRecordZero) {
  layout->DisableMomentum();
  layout->PerformLayout();
  layout->SetScrollOffset(Vector3F(0, 45, 0));
  layout->PerformLayout();
  entries->CollectionReset.Fire();
  layout->PerformLayout();
  EXPECT_EQ(layout->GetScrollOffset().y, 45);
  // The run grows again from entry 0 down to the kept offset 45: entries 0 to 4 are realized,
  // entry 0 stays hidden before the head and entry 1 becomes the head.
  EXPECT_EQ(generator.GetRealizedItemCount(), 5);
  EXPECT_EQ(Entry(0), 0);
  EXPECT_EQ(Entry(generator.GetHeadIndex()), 1);
}

// Entries inserted above the window join the hidden records before it: what is shown stays, a
// later removal keeps the window, and scrolling back up passes every entry in order.
TEST_F(SequentialLayoutTest, EntriesInsertedAboveTheWindowStayInOrderThroughALaterRemoval) {
  for (int i = 20; i < 100; ++i) entries->push_back(i);
  layout->PerformLayout();
  layout->ApplyScrollDelta(Vector3F(0, 600, 0));
  layout->PerformLayout();
  const int shownFirst = entries->GetItem(layout->GetVisibleHeadIndex());
  // Record 19 spans 570 to 600, and a record whose bottom just touches the offset 600 still counts
  // as the first one shown.
  ASSERT_EQ(shownFirst, 19);
  // Values equal indexes up to here, so 1005 marks the inserted entry, and from index 5 on every
  // value is now one less than its index.
  entries->insert(5, 1005);
  layout->PerformLayout();
  EXPECT_EQ(entries->GetItem(layout->GetVisibleHeadIndex()), shownFirst);
  // Index 59 lies far below the window, so the entries shown must not change.
  entries->remove(59);
  layout->PerformLayout();
  EXPECT_EQ(entries->GetItem(layout->GetVisibleHeadIndex()), shownFirst) << "the removal keeps the window";
  for (int r = 0; r < generator.GetHeadIndex(); ++r) EXPECT_FALSE(generator.GetItem(r)->GetVisible()) << r;

  std::vector<int> passed;  // going up, the first entry shown after each drag
  for (int i = 0; i < 30; ++i) {
    layout->ApplyScrollDelta(Vector3F(0, -30, 0));
    layout->PerformLayout();
    passed.push_back(entries->GetItem(layout->GetVisibleHeadIndex()));
  }
  // The first drag goes to 570, the very top of record 19, so 19 is still first; each further drag
  // of 30 uncovers one more. The twentieth reaches entry 1 at offset 0, and the later drags, which
  // run into the list's top, are cut off before comparing.
  const std::vector<int> expected = {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 1005, 4, 3, 2, 1};
  passed.resize(expected.size());
  EXPECT_EQ(passed, expected);
}

// However long a drag lasts without a pause, the records it leaves behind wait for the cleanup in
// a bounded number.
TEST_F(SequentialLayoutTest, ALongDragKeepsABoundedNumberOfItems) {
  for (int i = 20; i < 500; ++i) entries->push_back(i);
  layout->PerformLayout();
  size_t most = 0;
  for (int pass = 0; pass < 1000; ++pass) {
    layout->ApplyScrollDelta(Vector3F(0, 10, 0));
    layout->PerformLayout();
    most = std::max(most, host.node.GetChildren().size());
  }
  // 1000 drags of 10 reach offset 10000, inside record 333 (9990 to 10020).
  EXPECT_EQ(entries->GetItem(layout->GetVisibleHeadIndex()), 333);
  // At offset 30 the viewport spans 30 to 130: record 0 touches it with its bottom and record 4
  // passes its end, which makes five records in the window.
  EXPECT_LE(most, 5u + 10u) << "the window's records and the most waiting";
  EXPECT_LE(generator.GetHeadIndex(), 10);
}

TEST_F(SequentialLayoutTest, TheWindowHoldsAtMostWhatFitsItsViewportAtTheSmallestItemSize) {
  // 100 pixels high at 8 pixels a record: 14 records (two partly shown).
  const struct {
    const char* name;
    float height;
    bool disableVirtualization;
    int count;
    int realized;
    const char* said;  // once, however many passes
  } cases[] = {
      {"DisableVirtualization over a list that fits", 30, true, 10, 10, nullptr},
      {"records of 1/65536 pixel", 1 / 65536.0f, false, 2000, 14,
       "a pass realized 14 items and left part of its viewport empty, the most that fit its 240 x 100 viewport at 8 "
       "pixels an item"},
      {"DisableVirtualization over a longer list", 30, true, 2000, 4,
       "DisableVirtualization over 2000 items, more than 14, the most that fit its 240 x 100 viewport at 8 pixels "
       "an item: it is virtualized all the same"},
  };
  // Unbinds the fixture's layout so that each case can bind its own to the same generator; null
  // keeps the destructor from finalizing it again.
  layout->Finalize();
  layout = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (entries->GetCount() > c.count) entries->pop_back();
    while (entries->GetCount() < c.count) entries->push_back(entries->GetCount());
    generator.height = [&c](int) { return c.height; };
    ASSERT_EQ(state.Run("fresh = SequentialLayout()"), "");  // each says what cut it once
    auto* fresh = state.Object<SequentialLayout>("fresh", state.Type(u"_p_tessel7__SequentialLayout"));
    ASSERT_NE(fresh, nullptr);
    fresh->SetDisableVirtualization(c.disableVirtualization);
    fresh->Initialize(&generator, &host);
    // The tally is shared beyond this layout and may already hold counts from earlier cases, so
    // only the difference is checked.
    const int said = ProblemTally::Count(ProblemTally::kListBoundReached);
    for (int pass = 0; pass < 2; ++pass) {
      // A layout at rest asks for no pass, so the second one is requested; it must repeat neither
      // the message nor the count.
      fresh->RequestLayout();
      fresh->PerformLayout();
    }
    EXPECT_EQ(generator.GetRealizedItemCount(), c.realized);
    EXPECT_EQ(host.node.GetChildren().size(), static_cast<size_t>(c.realized));
    EXPECT_EQ(ProblemTally::Count(ProblemTally::kListBoundReached), said + (c.said ? 1 : 0));
    if (c.said) {
      EXPECT_TRUE(trace.Contains(c.said)) << trace.Text();
    }
    // Unbound before the next case replaces the script global that holds it and binds another
    // layout to the generator.
    fresh->Finalize();
  }
}

// A handler of the generator's reset that binds the layout anew while it unbinds (a list attached
// again as it leaves, or given the same layout again) does not leave it listening: Finalize ends
// with the layout unbound and deaf to the generator, which may outlive it.
TEST_F(SequentialLayoutTest, ALayoutBoundAgainWhileItUnbindsEndsUnboundAndDeaf) {
  ASSERT_NE(layout, nullptr);
  // Realizes items: without any, Finalize would destroy none and the handler would not run, which
  // the check of `done` would catch.
  layout->PerformLayout();
  struct Rebind {
    SequentialLayout* layout;
    ISequentialItemGenerator* generator;
    IItemHost* host;
    bool done;
  } rebind{layout, &generator, &host, false};
  // Kept as a named function pointer because disconnecting needs the same pointer that was
  // connected.
  const auto rebindOnce = +[](Rebind* r, IListItem*) {
    // The flag is set before Initialize is called, so items destroyed later or during that call do
    // not bind the layout again.
    if (!std::exchange(r->done, true)) r->layout->Initialize(r->generator, r->host);
  };
  generator.ItemDestroyed.ConnectMember(&rebind, rebindOnce);
  layout->Finalize();
  EXPECT_TRUE(rebind.done);
  EXPECT_FALSE(layout->IsInitialized());
  EXPECT_EQ(entries->ItemsAdded.GetConnectedCount(), 1) << "the generator alone listens to the entries";
  EXPECT_EQ(generator.ItemsAdded.GetConnectedCount(), 0) << "nothing listens to the generator";
  // `rebind` is local to this test while the generator lives on in the fixture and may still
  // destroy items.
  generator.ItemDestroyed.DisconnectMember(&rebind, rebindOnce);
  layout = nullptr;  // unbound: the fixture finalizes it no more
}

TEST_F(SequentialLayoutTest, ScriptsSetTheSizesAndOptions) {
  // Run answers the script's error text, so an empty string means that each assert held. The
  // method and the property forms must reach the same value.
  EXPECT_EQ(state.Run("layout:SetItemSize(10, 20, 0)\n"
                      "assert(layout.ItemSize.y == 20)\n"
                      "layout.HeaderSize = Vector3F(1, 2, 3)\n"
                      "assert(layout:GetHeaderSize().z == 3)\n"
                      "assert(layout.BringSelectedIntoView and not layout.DisableScrollClamping)\n"
                      "layout:SetDisableScrollClamping(true)\n"
                      "assert(layout:GetDisableScrollClamping())"),
            "");
  // With an argument missing, the error must name the function that was called.
  EXPECT_NE(state.Run("layout:SetHeaderSize(1, 2)").find("SequentialLayout_SetHeaderSize"), std::string::npos);
}

// ---- scrolling through the scroll library -------------------------------------------------------

// The library is put in use before the layout exists and taken away after it is gone.
struct LibraryFirst {
  t7test::ScrollLibraryInUse scrollLibrary;
};

// Base classes are constructed in the order listed and destroyed in reverse, so the library
// surrounds the layout's whole life; as a member it would come after the layout and go before it.
struct SequentialLayoutLibraryTest : LibraryFirst, SequentialLayoutTest {
  void SetUp() override {
    ASSERT_NE(layout, nullptr);
    instance = scrollLibrary.Create();
    ASSERT_NE(instance, nullptr);
    layout->SetScrollInstance(instance, window);
    layout->onMomentumFinish.ConnectMember(&finished, +[](int* n) { ++*n; });
  }
  // Runs before the fixture's destructor, and also after a failed SetUp, hence the null checks.
  // The layout lets go of the instance before it is released.
  void TearDown() override {
    if (layout) layout->SetScrollInstance(nullptr, nullptr);
    if (instance) scrollLibrary.Release(instance);
  }
  // Passes until the list reports rest (at most `limit`); the number run.
  int PassesToRest(int limit = 20) {
    // Counts only a finish reported from now on, since earlier passes may have reported theirs; an
    // answer equal to the limit may mean that rest was not reached.
    const int before = finished;
    int passes = 0;
    while (finished == before && passes < limit) {
      layout->PerformLayout();
      ++passes;
    }
    return passes;
  }
  static std::string Message(platform::window::Handle window, uintptr_t wParam) {
    return ScriptedQuenroScroll::Message(window, 281, wParam, 0);
  }
  using Told = std::vector<std::string>;

  // An arbitrary value, not a real window; it only has to be recognizable in the recorded
  // messages.
  platform::window::Handle window = reinterpret_cast<platform::window::Handle>(0x5eed);
  ScriptedQuenroScroll* instance = nullptr;
  int finished = 0;
};

TEST_F(SequentialLayoutLibraryTest, TheOffsetFollowsTheLibraryInTheMiddleOfAVirtualContent) {
  layout->PerformLayout();
  EXPECT_EQ(layout->GetAllItemsHeight(), 10000000);
  // Half of the virtual height, so the library can move either way before the list knows where it
  // ends. This position stands for offset 0.
  EXPECT_EQ(layout->GetScrollPos(), 5000000);
  EXPECT_EQ(finished, 1);
  // The library moves (the list's scroll physics asks for a pass then).
  instance->positions = {{0, 5000045}};
  layout->RequestLayout();
  layout->PerformLayout();
  EXPECT_EQ(layout->GetScrollOffset().y, 45);
  EXPECT_EQ(layout->GetScrollPos(), 5000045);
  EXPECT_EQ(Entry(generator.GetHeadIndex()), 1);
  EXPECT_EQ(Entry(generator.GetTailIndex()), 4);
  EXPECT_EQ(NodeY(generator.GetHeadIndex()), 15);
  EXPECT_TRUE(layout->RequiresLayout()) << "a moving list asks for another pass";
  EXPECT_EQ(PassesToRest(), 1) << "at rest once the library reports no movement";
  EXPECT_TRUE(instance->TakeTold().empty()) << "nothing to tell it inside the list";
  instance->scrolling = true;
  EXPECT_TRUE(layout->IsScrolling()) << "the instance's answer";
  instance->scrolling = false;

  // A jump restarts the run: the library's middle is then the offset the jump set.
  layout->JumpToIndex(7, ListAlignment::Bottom, ListAlignmentOptions::Animate);
  // Record 7 now spans 0 to 30, and ending it at the bottom of 100 gives 30 - 100 = -70.
  EXPECT_EQ(layout->GetScrollOffset().y, -70);
  EXPECT_EQ(layout->GetScrollPos(), 5000000);
  instance->positions = {{0, 5000010}};
  layout->PerformLayout();
  // The middle stands for -70, so 10 past it is -60, the top of record 5 with record 7 at 0.
  EXPECT_EQ(layout->GetScrollOffset().y, -60);
  EXPECT_EQ(Entry(generator.GetHeadIndex()), 5);
  EXPECT_EQ(layout->GetHeadTop(), -60);
}

TEST_F(SequentialLayoutLibraryTest, PulledAboveTheFirstRecordTheListIsHandedBackToTheLibrary) {
  layout->PerformLayout();
  // The library carries the list 60 pixels above its first record while still moving.
  instance->scrolling = true;
  instance->positions = {{0, 4999940}};
  layout->RequestLayout();
  layout->PerformLayout();
  EXPECT_EQ(layout->GetScrollOffset().y, -60);
  EXPECT_EQ(layout->GetScrollPos(), -60) << "its position 0 is now the first record's top";
  EXPECT_EQ(layout->GetAllItemsHeight(), 10000000);
  // The position told is still in the old range, 5000000 - 60; the new range is handed over only
  // with the next limits.
  EXPECT_EQ(instance->TakeTold(), (Told{Message(window, 10), Message(window, 2), "SetPosition(0,4999940)"}))
      << "it lets go of its motion, staying where it was";

  // At rest beyond the end: started again once, with its own speed, over the new range.
  instance->scrolling = false;
  instance->speed = -1.5f;
  layout->PerformLayout();
  // The limits are the content's height, the viewport's height and the position, here already
  // counted from the first record's top.
  EXPECT_EQ(instance->TakeTold(), (Told{"SetLimits(10000000,100,-60)", "Start(-1.5)"}));
  layout->PerformLayout();
  EXPECT_TRUE(instance->TakeTold().empty()) << "once until rest";
  EXPECT_EQ(finished, 1) << "not at rest outside the range";
  // These positions are in the new range. Two passes take them and the third sees no movement,
  // which is rest.
  instance->positions = {{0, -30}, {0, 0}};
  EXPECT_EQ(PassesToRest(), 3);
  EXPECT_EQ(layout->GetScrollOffset().y, 0);
  EXPECT_EQ(layout->GetScrollPos(), 0);

  // Without momentum the pull is clamped at once, the library's position following.
  layout->DisableMomentum();
  instance->positions = {{0, -50}};
  layout->PerformLayout();
  EXPECT_EQ(layout->GetScrollOffset().y, 0);
  EXPECT_EQ(layout->GetScrollPos(), 0);
}

TEST_F(SequentialLayoutLibraryTest, PastTheLastRecordTheLibrarysRangeEndsWhereTheListDoes) {
  layout->PerformLayout();
  instance->positions = {{0, 5000560}};
  layout->RequestLayout();
  layout->PerformLayout();
  ASSERT_EQ(Entry(generator.GetTailIndex()), 19);
  EXPECT_EQ(layout->GetScrollOffset().y, 560);
  EXPECT_EQ(layout->GetScrollPos(), 5000560);
  // Reaching record 19 fixes the end: the middle 5000000 plus 600 of content. Unlike at the top,
  // positions keep their meaning, so 5000560 still stands for 560.
  EXPECT_EQ(layout->GetAllItemsHeight(), 5000600) << "its last position, 5000500, shows the list's end at 500";
  instance->speed = 2;
  layout->PerformLayout();
  EXPECT_EQ(instance->TakeTold(), (Told{"SetLimits(5000600,100,5000560)", "Start(2)"}));
}

TEST_F(SequentialLayoutLibraryTest, AFocusedRecordIsBroughtIntoViewByTheLibrary) {
  layout->PerformLayout();
  layout->NotifyChildHasFocus(dynamic_cast<SceneGraphObject*>(generator.GetItem(3)), nullptr);
  EXPECT_EQ(layout->GetScrollOffset().y, 0) << "nothing moves before the library does";
  layout->PerformLayout();
  EXPECT_EQ(instance->TakeTold(), (Told{"SetLimits(10000000,100,5000000)", "Start(2.5)"}));
  EXPECT_TRUE(layout->RequiresLayout()) << "not at rest while it begins";
  // Record 3 needs the offset 20, position 5000020: the first step stops short of it and the
  // second goes 5 past it.
  instance->positions = {{0, 5000010}, {0, 5000025}};
  layout->PerformLayout();
  EXPECT_EQ(layout->GetScrollOffset().y, 10);
  EXPECT_TRUE(instance->TakeTold().empty());
  const int before = finished;
  layout->PerformLayout();
  EXPECT_EQ(layout->GetScrollOffset().y, 20) << "passing the target ends on it: record 3 ends at the bottom";
  EXPECT_EQ(layout->GetScrollPos(), 5000020);
  // The library is put back from 5000025 to the target and started with speed 0, which ends its
  // motion there.
  EXPECT_EQ(instance->TakeTold(), (Told{"SetLimits(10000000,100,5000020)", "Start(0)"}));
  EXPECT_EQ(finished, before + 1);

  // Upwards, and a record in view already asks for nothing.
  layout->NotifyChildHasFocus(dynamic_cast<SceneGraphObject*>(generator.GetItem(0)), nullptr);
  layout->PerformLayout();
  // Record 0 starts above the offset 20, so the speed is negated; the target is its top, position
  // 5000000.
  EXPECT_EQ(instance->TakeTold(), (Told{"SetLimits(10000000,100,5000020)", "Start(-2.5)"}));
  instance->positions = {{0, 5000000}};
  layout->PerformLayout();
  // Record 1 spans 30 to 60, wholly inside the viewport at offset 0, so this request adds nothing
  // to what the library is told.
  layout->NotifyChildHasFocus(dynamic_cast<SceneGraphObject*>(generator.GetItem(1)), nullptr);
  layout->PerformLayout();
  EXPECT_EQ(instance->TakeTold(), (Told{"SetLimits(10000000,100,5000000)", "Start(0)"}))
      << "only the end of the jump upwards";
}

TEST_F(SequentialLayoutLibraryTest, WithoutAnInstanceTheListScrollsByItself) {
  // From here the layout must behave as in the tests without a library: the same pull settles
  // within the same number of passes, and record 3 again ends at offset 20.
  layout->SetScrollInstance(nullptr, nullptr);
  layout->PerformLayout();
  layout->SetScrollOffset(Vector3F(0, -60, 0));
  layout->PerformLayout();
  EXPECT_LE(Settle(14), 13) << "settles instead of waiting for a library that is not there";
  EXPECT_EQ(layout->GetScrollOffset().y, 0);
  layout->NotifyChildHasFocus(dynamic_cast<SceneGraphObject*>(generator.GetItem(3)), nullptr);
  Settle(20);
  EXPECT_EQ(layout->GetScrollOffset().y, 20);
}

}  // namespace
