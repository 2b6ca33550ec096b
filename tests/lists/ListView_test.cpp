// ListView_test.cpp - list views drawn headless under an orthographic camera: hosting items, the
// life of their generator and layout (set in either order, before or after attaching, replaced,
// refused when another list view owns them, replaced from inside their own event), forwarding to
// the layout, the index under a screen point, focus, the drawing order, the indicator bar's
// decisions, vertices, picture and draws, and the movie's auto-test queries.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ListTestDoubles.h"
#include "render/SceneRenderTest.h"
#include "StandInLayout.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/lists/ISequentialItemGenerator.h"
#include "tessel7/lists/ISequentialListLayout.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/SequentialListView.h"
#include "tessel7/lists/TileLayout.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/scene/UpdateContext.h"

namespace {

using namespace tessel7;
using ostrim::fixed;

// A generator over the collection that counts its deletion.
class CountedGenerator : public listtest::TestGenerator {
 public:
  // The counter is shared with the fixture, so the tests can still read it once the generator
  // itself is gone.
  CountedGenerator(ICollection<int>* collection, std::shared_ptr<int> deleted)
      : TestGenerator(collection), m_deleted(std::move(deleted)) {}
  // Counts actual destruction rather than the end of use: a generator that has been replaced but
  // whose deletion is deferred has not raised the counter yet.
  ~CountedGenerator() override { ++*m_deleted; }

 private:
  std::shared_ptr<int> m_deleted;
};

// The stand-in column layout whose counts, scrolling and momentum the tests set; it updates the
// host's children itself and counts its deletion.
class BarLayout : public listtest::StandInLayout {
 public:
  explicit BarLayout(std::shared_ptr<int> deleted) : m_deleted(std::move(deleted)) {}
  // The count goes up before the callback runs, and the callback runs in the destructor's body,
  // while this layout's own members still exist. A test can therefore use it to look at the state
  // of other objects at the moment the layout dies.
  ~BarLayout() override {
    ++*m_deleted;
    if (onDelete) onDelete();
  }

  // The items reach the display list through this call, so host must be set before the first
  // frame; it is dereferenced without a check. NewLayout sets it.
  void UpdateItems(UpdateContext& context) override {
    for (Node* item : host->GetChildren()) item->Update(context);
  }
  // Places nothing and counts the passes, so that a test can tell how often the list view asked
  // for one.
  void PerformLayout() override { ++passes; }
  int GetItemCount() override { return count; }
  int GetVisibleHeadIndex() override { return head; }
  int GetVisibleCount() override { return visible; }
  bool IsScrolling() override { return scrolling; }
  bool SupportsMomentum() override { return momentum; }

  Node* host = nullptr;  // the list view, for the items' update
  // By default half of the items fit (5 of 10), so there is something left to scroll to and an
  // enabled indicator bar has a reason to show.
  int count = 10;
  int head = 0;
  int visible = 5;
  bool scrolling = false;
  bool momentum = true;
  int passes = 0;
  std::function<void()> onDelete;

 private:
  std::shared_ptr<int> m_deleted;
};

// An item that records the focus requests it gets.
class FocusItem : public Node {
 public:
  // Answers true, as an item that takes the focus would, so AcceptFocus on the list can succeed
  // through it.
  bool Focus(FocusMovedDirection::Value) override {
    ++focusRequests;
    return true;
  }
  int focusRequests = 0;
};

// A list view with a mouse slot, so the movie lists it for automatic testing.
class ClickableListView : public ListView {
 public:
  ClickableListView() { Input().onMouseDown.ConnectMember(this, &ClickableListView::Down); }

 private:
  void Down(ostrim::SwigScriptObject) {}
};

// Counters and the collection outlive the clip that deletes the list views.
struct ListParts {
  boost::intrusive_ptr<listtest::ScriptedCollection> collection{new listtest::ScriptedCollection};
  std::shared_ptr<int> deletedGenerators = std::make_shared<int>(0);
  std::shared_ptr<int> deletedLayouts = std::make_shared<int>(0);
  t7test::CapturedTrace trace;
};

// The order of the bases matters. ListParts is constructed first and destroyed last, so the
// counters, the collection and the trace are still there when the scene base tears down and the
// list views delete their generators and layouts.
class ListViewTest : public ListParts, public t7test::SceneRenderTest {
 protected:
  // A hundred entries, whatever a BarLayout reports as its own count, so the indices the tests
  // select and realize lie inside the collection.
  ListViewTest() { collection->count = 100; }

  // A 40 x 60 list view at the surface's top-left corner, attached when asked.
  template <class T = ListView>
  T* NewList(bool attach = true) {
    // Handed out as a raw pointer. Once attached, the scene frees the list at teardown unless a
    // test deletes it earlier; with attach false the caller must attach or delete it.
    T* list = new T();
    list->GetViewportProperty().Set(Vector3(Fixed(40), Fixed(60), fixed()));
    if (attach) m_camera->Attach(list);
    return list;
  }
  // The caller gives the result to a list view with SetGenerator, which takes over its deletion.
  // All generators of one test share a counter, so expected counts add up over replacements.
  CountedGenerator* NewGenerator() { return new CountedGenerator(collection.get(), deletedGenerators); }
  BarLayout* NewLayout(Node* host) {
    BarLayout* layout = new BarLayout(deletedLayouts);
    layout->host = host;
    return layout;
  }
  // A list view with a generator and a layout, attached.
  ListView* Ready(BarLayout** layout = nullptr, CountedGenerator** generator = nullptr) {
    // The list is attached before it gets its parts, so both are initialized by the time this
    // returns, with no frame needed.
    ListView* list = NewList();
    CountedGenerator* g = NewGenerator();
    BarLayout* l = NewLayout(list);
    list->SetGenerator(g);
    list->SetLayout(l);
    if (layout) *layout = l;
    if (generator) *generator = g;
    return list;
  }
  // Builds the text a failed check leaves in the trace. The number is part of the expected wording
  // and has nothing to do with a line of this test, so it must change together with the traced
  // message.
  static std::string Assertion(const std::string& expression, int line) {
    return expression + " in include\\ListView at line " + std::to_string(line);
  }
};

TEST_F(ListViewTest, BothKindsAreNodesTaggedListViewBaseWithTheirPropertiesByName) {
  // These two are not attached to a scene, so the test owns them itself.
  std::unique_ptr<ListView> list(new ListView);
  std::unique_ptr<SequentialListView> sequential(new SequentialListView);
  EXPECT_EQ(std::u16string(list->GetTypeName()), u"ListView");
  EXPECT_EQ(std::u16string(sequential->GetTypeName()), u"SequentialListView");
  for (Asset* asset : {static_cast<Asset*>(list.get()), static_cast<Asset*>(sequential.get())}) {
    EXPECT_TRUE(asset->TypeOf(u"Node"));
    EXPECT_TRUE(asset->TypeOf(u"ListViewBase"));
  }
  EXPECT_TRUE(list->TypeOf(u"ListView"));
  EXPECT_FALSE(list->TypeOf(u"SequentialListView"));
  EXPECT_TRUE(sequential->TypeOf(u"SequentialListView"));
  const PropertyList& properties = list->GetPropertyList();
  // Compares addresses: the property found by the hash of its name must be the very object the
  // getter returns, not an equal copy.
  EXPECT_EQ(properties.Find(NameHash(u"Viewport")), &list->GetViewportProperty());
  EXPECT_EQ(properties.Find(NameHash(u"EnableIndicatorBar")), &list->GetEnableIndicatorBar());
  EXPECT_EQ(properties.Find(NameHash(u"IndicatorBorderColor")), &list->GetIndicatorBorderColor());
  EXPECT_EQ(properties.Find(NameHash(u"IndicatorColor")), &list->GetIndicatorColor());
  EXPECT_EQ(properties.Find(NameHash(u"Indicator Border Width")), &list->GetIndicatorBorderWidth());
  EXPECT_EQ(properties.Find(NameHash(u"The opacity of Indicator on Stop")), &list->GetBarOpacityOnStop());
  EXPECT_EQ(properties.Find(NameHash(u"Auto Hide Indicator Bar")), &list->GetAutoHideIndicatorBar());
  EXPECT_EQ(properties.Find(NameHash(u"Display Indicator on Pan")), &list->GetDisplayIndicatorOnPan());
  // This value stands for "at the right edge of the list" and is not a coordinate; the vertices
  // test shows it putting the bar's right side at x 40 in a list 40 wide.
  EXPECT_EQ(list->GetIndicatorBarOffset(), 32767);
  EXPECT_EQ(list->GetIndicatorBorderWidth().Get(), 5);
  EXPECT_TRUE(list->GetIndicatorColor().Get() == (Color{70, 70, 70, 255}));
  // White with alpha 0, so the track behind the thumb is invisible until a colour with some alpha
  // is set.
  EXPECT_TRUE(list->GetIndicatorBorderColor().Get() == (Color{255, 255, 255, 0}));
  EXPECT_TRUE(list->GetAutoHideIndicatorBar().Get());

  Vector3 corners[4];
  // The y axis points up and the list hangs down from its origin, so a viewport of 40 x 60 spans x
  // from 0 to 40 and y from 0 to -60.
  list->GetViewportProperty().Set(Vector3(Fixed(40), Fixed(60), fixed()));
  list->GetBounds(corners);
  EXPECT_TRUE(corners[1] == Vector3(fixed(), Fixed(-60), fixed()));
  EXPECT_TRUE(corners[2] == Vector3(Fixed(40), fixed(), fixed()));
  RectF bounds;
  list->GetBounds(bounds);
  EXPECT_TRUE(bounds == RectF(fixed(), fixed(), Fixed(40), Fixed(-60)));
}

struct OrderCase {
  const char* name;
  bool generatorFirst;
  bool attachFirst;
};

class ListViewOrderTest : public ListViewTest, public ::testing::WithParamInterface<OrderCase> {};

// Runs one life cycle for the four combinations of which part is set first and whether the list is
// attached before or after. The expectations after the set-up are the same for all of them.
TEST_P(ListViewOrderTest, GeneratorAndLayoutAreInitializedTogetherOnceAttached) {
  const OrderCase& c = GetParam();
  ListView* list = NewList(c.attachFirst);
  CountedGenerator* generator = NewGenerator();
  BarLayout* layout = NewLayout(list);
  if (c.generatorFirst) {
    list->SetGenerator(generator);
    list->SetLayout(layout);
  } else {
    list->SetLayout(layout);
    list->SetGenerator(generator);
  }
  // In these cases both parts are already set, yet nothing may be initialized until the list gets
  // a movie; attaching is then what starts them.
  if (!c.attachFirst) {
    EXPECT_FALSE(generator->IsInitialized()) << "a generator waits for a movie";
    m_camera->Attach(list);
  }
  EXPECT_TRUE(generator->IsInitialized());
  EXPECT_TRUE(layout->IsInitialized());
  EXPECT_EQ(list->GetGeneratorObject(), generator);
  EXPECT_EQ(list->GetLayoutObject(), layout);
  EXPECT_NE(list->GetDispatcher(), nullptr);
  // Neither order may cost an object: setting the second part must not drop or recreate the first.
  EXPECT_EQ(*deletedGenerators + *deletedLayouts, 0);

  // Detaching finalizes both parts but keeps them, so attaching again brings the same two objects
  // back to life without another SetGenerator or SetLayout.
  m_camera->Detach(list);
  EXPECT_FALSE(generator->IsInitialized());
  EXPECT_FALSE(layout->IsInitialized());
  EXPECT_EQ(list->GetDispatcher(), nullptr) << "no movie, no dispatcher";
  m_camera->Attach(list);
  EXPECT_TRUE(generator->IsInitialized());
  EXPECT_TRUE(layout->IsInitialized());

  // Starts at -1 so that a layout which is not deleted at all is told apart from one deleted while
  // the generator still lives, which gives 0.
  int generatorsGoneFirst = -1;
  // Takes the generator count from inside the layout's destructor. A layout may refer to its
  // generator up to its end, so the generator has to be alive at that point, and the recorded
  // count must be 0 and not 1.
  layout->onDelete = [&] { generatorsGoneFirst = *deletedGenerators; };
  delete list;
  EXPECT_EQ(generatorsGoneFirst, 0) << "the layout goes before the generator";
  EXPECT_EQ(*deletedGenerators, 1);
  EXPECT_EQ(*deletedLayouts, 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, ListViewOrderTest,
                         ::testing::Values(OrderCase{"GeneratorThenLayoutWhileAttached", true, true},
                                           OrderCase{"LayoutThenGeneratorWhileAttached", false, true},
                                           OrderCase{"GeneratorThenLayoutBeforeAttaching", true, false},
                                           OrderCase{"LayoutThenGeneratorBeforeAttaching", false, false}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, AReplacedGeneratorIsDeletedOnceAndTheLayoutFollowsTheNewOne) {
  BarLayout* layout = nullptr;
  CountedGenerator* first = nullptr;
  ListView* list = Ready(&layout, &first);
  // Realizing entry 0 hosts one item in the list, which gives the replacement below something to
  // clean up.
  first->RealizeItem(0);
  ASSERT_EQ(list->GetChildren().size(), 1u);

  // Passing the current generator must be recognized as no change. Treated as a replacement, it
  // would delete the object that is being installed.
  list->SetGenerator(first);
  EXPECT_EQ(*deletedGenerators, 0) << "its current generator again changes nothing";
  CountedGenerator* second = NewGenerator();
  // No deferred-delete scope is open here, so the old generator is destroyed before the call
  // returns and the count can be checked on the next line.
  list->SetGenerator(second);
  EXPECT_EQ(*deletedGenerators, 1);
  EXPECT_TRUE(list->GetChildren().empty()) << "the old generator's items went with its reset";
  EXPECT_TRUE(layout->IsInitialized());
  EXPECT_TRUE(second->IsInitialized());

  BarLayout* other = NewLayout(list);
  // Replacing the layout deletes the old one and leaves the generator in place, initialized for
  // the new layout.
  list->SetLayout(other);
  EXPECT_EQ(*deletedLayouts, 1);
  EXPECT_TRUE(other->IsInitialized());
  EXPECT_TRUE(second->IsInitialized());

  // Null removes and deletes the current part. After both calls the list has neither, and the
  // counts reach 2 because each kind was also replaced once above.
  list->SetGenerator(nullptr);
  list->SetLayout(nullptr);
  EXPECT_EQ(*deletedGenerators, 2);
  EXPECT_EQ(*deletedLayouts, 2);
  EXPECT_FALSE(list->HasGenerator());
  EXPECT_FALSE(list->HasLayout());
  EXPECT_EQ(list->GetGenerator().object, nullptr) << "no handle to a deleted generator";
  EXPECT_EQ(list->GetLayout().object, nullptr);
}

// A list given a new generator while it glides starts at rest at its start, whichever kind of
// layout it has.
TEST_F(ListViewTest, ANewGeneratorStartsAtRestAtItsStart) {
  ListView* list = NewList();
  auto* layout = new TileLayout;
  // Tiles as wide as the viewport and 10 high: the collection's 100 entries need far more than the
  // 60 units shown, which leaves room to glide past offset 100.
  layout->SetItemSize(40, 10, 0);
  list->SetGenerator(NewGenerator());
  list->SetLayout(layout);
  // Gives the layout a frame with its items before any momentum is applied.
  Frame();
  list->ApplyMomentum(Vector3F(0, 1, 0));
  for (int i = 0; i < 4; ++i) Frame();
  // Stops the test here if the list did not glide, because the offset of 0 expected at the end
  // would then prove nothing.
  ASSERT_GT(list->GetVerticalScrollOffset(), 100);
  list->SetGenerator(NewGenerator());
  // Several frames and not one: momentum left over from the old generator would move the list away
  // from 0 again during them.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(list->GetVerticalScrollOffset(), 0);
  EXPECT_FALSE(list->IsScrolling());
}

TEST_F(ListViewTest, AGeneratorOrLayoutOfAnotherListViewIsRefused) {
  BarLayout* layout = nullptr;
  CountedGenerator* generator = nullptr;
  ListView* owner = Ready(&layout, &generator);
  ListView* other = NewList();
  // The owner keeps its parts and the other list stays empty. The refusal is reported in the
  // trace, since the setter gives the caller no result here.
  other->SetGenerator(generator);
  EXPECT_TRUE(trace.Contains("the generator belongs to another list view"));
  other->SetLayout(layout);
  EXPECT_TRUE(trace.Contains("the layout belongs to another list view"));
  EXPECT_EQ(other->GetGeneratorObject(), nullptr);
  EXPECT_EQ(other->GetLayoutObject(), nullptr);
  EXPECT_TRUE(layout->IsInitialized()) << "the owner keeps both working";

  // The refused list goes first. Had it kept either pointer, that part would be deleted with it
  // and again with its owner, and the counts would not end at 1 each.
  delete other;
  delete owner;
  EXPECT_EQ(*deletedGenerators, 1);
  EXPECT_EQ(*deletedLayouts, 1);
}

TEST_F(ListViewTest, AGeneratorReplacedFromItsOwnEventIsDeletedWhenTheEngineCallEnds) {
  CountedGenerator* first = nullptr;
  ListView* list = Ready(nullptr, &first);
  CountedGenerator* second = NewGenerator();
  // Replaces the generator from a handler of that generator's own event, so SetGenerator runs
  // while the old generator is still on the call stack.
  struct Replacer {
    ListView* list;
    CountedGenerator* next;
    std::shared_ptr<int> deleted;
    int calls = 0;
    int deletedInside = -1;
    void Changed(int, int) {
      // Two calls are expected: SelectIndex(3) fires the first, whose SetGenerator resets the old
      // generator; that reset changes the selection and fires the second, which asks for the same
      // new generator once more.
      ++calls;  // again from the old generator's reset, while the first replacement runs
      list->SetGenerator(next);
      // The nested call returns first and so is the one that records; -1 means nothing is recorded
      // yet. A value of 1 would mean the generator was freed underneath its running event.
      if (deletedInside == -1) deletedInside = *deleted;
    }
  } replacer{list, second, deletedGenerators, 0, -1};
  first->SelectedIndexChanged.ConnectMember(&replacer, &Replacer::Changed);

  {
    // While this scope is open, deletions made by the engine are held back and carried out when it
    // closes. The inner block sets the moment at which that happens.
    const ostrim::DeferredDelete::Scope call;  // the host's (or a script's) call into the engine
    first->SelectIndex(3);
    EXPECT_EQ(replacer.calls, 2);
    EXPECT_EQ(replacer.deletedInside, 0) << "not while its event runs";
    // Reading through the old pointer is possible here because its memory is kept until the scope
    // closes; after the block it must not be touched.
    EXPECT_TRUE(first->LifeEnded()) << "gone at once";
    EXPECT_EQ(list->GetGeneratorObject(), second);
    EXPECT_EQ(*deletedGenerators, 0);
  }
  EXPECT_EQ(*deletedGenerators, 1) << "freed as the call returns";
  // No scope is open any more, so the second generator is freed together with the list and the
  // count reaches 2.
  delete list;
  EXPECT_EQ(*deletedGenerators, 2);
}

TEST_F(ListViewTest, HostedItemsGetANameSpaceEachAndUnhostingForgetsTheFocusChild) {
  ListView* list = NewList();
  // Null is accepted by both calls and leaves no child behind, as the size of 2 checked below
  // confirms.
  list->HostItem(nullptr);
  list->UnhostItem(nullptr);
  FocusItem* first = new FocusItem;
  Node* second = new Node;
  list->HostItem(first);
  list->HostItem(second);
  ASSERT_EQ(list->GetChildren().size(), 2u);
  EXPECT_EQ(first->GetParent(), list);
  EXPECT_TRUE(first->IsAttached());
  EXPECT_EQ(first->GetMovie(), &m_movie);
  // Each hosted item has a name space of its own, distinct from its sibling's and from the list's,
  // so names inside one item do not clash with the same names in another.
  ASSERT_NE(first->GetNamespace(), nullptr);
  EXPECT_NE(first->GetNamespace(), second->GetNamespace());
  EXPECT_NE(first->GetNamespace(), list->GetNamespace());

  // Plays the part of an item reporting that it got the focus. The list remembers that child and
  // hands the focus back to it when asked to accept it.
  list->NotifyChildHasFocus(first, first);
  EXPECT_TRUE(list->AcceptFocus(FocusMovedDirection::Up));
  EXPECT_EQ(first->focusRequests, 1) << "the focus goes back to the item that had it";
  // Unhosting detaches the item without deleting it, so from here on it belongs to the test, which
  // frees it at the end. The list must also drop its remembered focus child, or it would later
  // call into a freed item.
  list->UnhostItem(first);
  EXPECT_FALSE(first->IsAttached());
  // What the call returns does not matter here; the unchanged request count shows that the old
  // item was not asked.
  list->AcceptFocus(FocusMovedDirection::Up);
  EXPECT_EQ(first->focusRequests, 1) << "an unhosted item is no longer the focus child";
  delete first;
}

// A node that records which child told it of a focus, and which object it said had it.
class FocusParent : public Node {
 public:
  // Keeps both arguments and passes nothing further up, so a test sees exactly what its direct
  // child said.
  void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) override {
    toldChild = child;
    toldFocused = focused;
  }
  SceneGraphObject* toldChild = nullptr;
  SceneGraphObject* toldFocused = nullptr;
};

TEST_F(ListViewTest, AncestorsSeeTheListViewAsTheFocusedChildAndAnUnselectedListForgetsItsItem) {
  FocusParent* parent = Add<FocusParent>();
  ListView* list = new ListView();
  parent->Attach(list);
  CountedGenerator* generator = NewGenerator();
  list->SetGenerator(generator);
  list->SetLayout(NewLayout(list));
  FocusItem* item = new FocusItem;
  list->HostItem(item);

  list->NotifyChildHasFocus(item, item);
  // The list puts itself in place of the item in both arguments, so its ancestors do not hold
  // pointers to items that the generator may recycle or free.
  EXPECT_EQ(parent->toldChild, list);
  EXPECT_EQ(parent->toldFocused, list);
  // Selecting an entry keeps the remembered item; selecting -1 below forgets it. The list still
  // accepts the focus afterwards, but no longer passes it to that item.
  generator->SelectIndex(3);
  EXPECT_TRUE(list->AcceptFocus(FocusMovedDirection::Down));
  EXPECT_EQ(item->focusRequests, 1) << "the focus goes back to the item that had it";
  generator->SelectIndex(-1);
  EXPECT_TRUE(list->AcceptsFocus());
  list->AcceptFocus(FocusMovedDirection::Down);
  EXPECT_EQ(item->focusRequests, 1) << "with nothing selected the item that had the focus is forgotten";
  // The item was hosted by hand and not created by the generator, so the test takes it back out
  // and frees it.
  list->UnhostItem(item);
  delete item;
}

TEST_F(ListViewTest, ScrollingIsForwardedToAnInitializedLayoutAndTracedWithoutOne) {
  // With neither a generator nor a layout the scroll calls fall back to 0 or do nothing and leave
  // a trace, while the index queries answer -1 and the yes-or-no queries false.
  ListView* bare = NewList();
  EXPECT_EQ(bare->GetVerticalScrollOffset(), 0.0f);
  EXPECT_TRUE(trace.Contains(Assertion("false", 912)));
  bare->ApplyScrollDelta(Vector3F(0, 5, 0));
  EXPECT_TRUE(trace.Contains(Assertion("false", 834)));
  EXPECT_FALSE(bare->FocusItems());
  EXPECT_FALSE(bare->IsScrolling());
  EXPECT_EQ(bare->GetFirstVisibleIndex(), -1);
  EXPECT_EQ(bare->GetTotalVisibleCount(), -1);
  EXPECT_EQ(bare->GetIndexAtPoint(1, -1), -1);

  BarLayout* layout = nullptr;
  ListView* list = Ready(&layout);
  // The offset is set to 80 and then moved by 5, which makes 85. The point 10 below the top is
  // then 95 into the content, and 95 / 40 falls in row 2 of the 40-high rows.
  list->SetVerticalScrollOffset(80);
  list->ApplyScrollDelta(Vector3F(0, 5, 0));
  EXPECT_EQ(list->GetVerticalScrollOffset(), 85.0f);
  EXPECT_EQ(list->GetHorizontalScrollOffset(), 0.0f);
  EXPECT_EQ(list->GetIndexAtPoint(1, -10), 2) << "the layout's own answer";
  // Row 3 starts at 3 * 40 = 120.
  list->JumpToIndex(3);
  EXPECT_EQ(list->GetVerticalScrollOffset(), 120.0f);
  layout->head = 4;
  EXPECT_EQ(list->GetFirstVisibleIndex(), 4);
  EXPECT_EQ(list->GetTotalVisibleCount(), 5);

  // The traces from the bare list are dropped, since the check below wants an empty text and not
  // merely the absence of one message.
  trace.Clear();
  // Lacking momentum is treated in two ways: reading it gives zero and clearing it does nothing,
  // both silently, while applying or enabling it is reported as a misuse.
  layout->momentum = false;
  const Vector3F momentum = list->GetMomentum();
  EXPECT_EQ(momentum.x + momentum.y + momentum.z, 0.0f);
  list->ClearMomentum();
  EXPECT_EQ(trace.Text(), "") << "reading or clearing missing momentum is silent";
  list->ApplyMomentum(Vector3F(0, 1, 0));
  EXPECT_TRUE(trace.Contains(Assertion("false", 846)));
  list->EnableMomentum();
  EXPECT_TRUE(trace.Contains(Assertion("false", 878)));
}

TEST_F(ListViewTest, TheIndexUnderAScreenPointNeedsTheCameraThatDrewTheList) {
  ListView* list = Ready();
  // A screen point can be mapped into the list only through a camera, and the list learns of one
  // when it is drawn. Before the first frame the answer is -1 with a trace.
  EXPECT_EQ(list->GetIndexAtMousePoint(10, 50), -1);
  EXPECT_TRUE(trace.Contains(Assertion("m_Camera != NULL", 1017)));
  Frame();
  EXPECT_EQ(list->GetIndexAtMousePoint(10, 50), 1) << "50 pixels down is the second 40-pixel row";
  EXPECT_EQ(list->GetIndexAtMousePoint(10.9f, 10.9f), 0);
  // The list is 40 wide, so x 50 lies outside it, and the answer is -1 even though y 10 is within
  // a row.
  EXPECT_EQ(list->GetIndexAtMousePoint(50, 10), -1) << "right of the list";
  Point first{};
  Point second{};
  // Screen y grows downwards, so the corner at y -60 in the list's own space comes out as 60.
  list->GetScreenCoordinate(first, second);
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 0);
  EXPECT_EQ(second.x, 40) << "the viewport's far corner";
  EXPECT_EQ(second.y, 60);
}

TEST_F(ListViewTest, TheLayoutPassComesFirstAndTheListIsDrawnAfterItsItems) {
  BarLayout* layout = nullptr;
  CountedGenerator* generator = nullptr;
  ListView* list = Ready(&layout, &generator);
  // Realizing adds children but runs no layout pass, so the frame below accounts for the one pass
  // counted.
  generator->RealizeItem(0);
  generator->RealizeItem(1);
  Frame();
  EXPECT_EQ(layout->passes, 1);
  const DisplayList& drawn = m_clip.GetDisplayList();
  ASSERT_EQ(drawn.size(), 4u) << "camera, two items, list";
  // The list comes after its items so that its indicator bar is painted on top of them.
  EXPECT_EQ(drawn.back(), list);
  // Runs the pass at once, without waiting for the next frame.
  list->ForceLayout();
  EXPECT_EQ(layout->passes, 2);

  list->EnableUpdate(false);
  Frame();
  EXPECT_EQ(layout->passes, 2) << "no pass while updates are off";
}

TEST_F(ListViewTest, TheMoviesAutoTestQueriesReachTheListThroughItsTag) {
  ClickableListView* list = NewList<ClickableListView>();
  list->SetInstanceName(u"list");
  CountedGenerator* generator = NewGenerator();
  BarLayout* layout = NewLayout(list);
  list->SetGenerator(generator);
  list->SetLayout(layout);
  layout->head = 7;
  // Entry 0 gets an item. Entry 9, asked for below, lies inside the collection but has none, and
  // that is the difference between the two dump results.
  generator->RealizeItem(0);
  Frame();
  EXPECT_EQ(m_movie.GetListViewFirstVisibleIndex(u"list"), 7);
  EXPECT_EQ(m_movie.GetListViewTotalVisibleCount(u"list"), 5);
  EXPECT_EQ(std::u16string(m_movie.DumpListViewItemAttribute(u"list", u"0").CStr()),
            u"Obj is ListViewBase and dump result success.");
  EXPECT_EQ(std::u16string(m_movie.DumpListViewItemAttribute(u"list", u"9").CStr()),
            u"Obj is ListViewBase and dump result fail !!!");
}

// ---- indicator bar --------------------------------------------------------------------------------

// One frame's state of the list and what the bar does in it.
struct BarStep {
  int count;
  int visible;
  bool scrolling;
  bool pressed;
  // Handed to SetMouseBehavior unchanged. With display on pan, a pressed list shows no bar at 0
  // and shows it at 4.
  int behavior;
  bool shown;          // the bar's visibility flag after the frame
  // The visibility events in order, each followed by a space; an empty string means the frame must
  // fire none, even if the flag changed.
  const char* events;  // the visibility events the frame fired
};

struct BarCase {
  const char* name;
  bool autoHide;
  bool onPan;
  std::vector<BarStep> steps;
};

class IndicatorBarTest : public ListViewTest, public ::testing::WithParamInterface<BarCase> {};

// Plays the steps of a case on one list view, a frame each. The bar's state carries over from step
// to step, so the order of the steps is part of the case.
TEST_P(IndicatorBarTest, VisibilityFollowsTouchScrollingAndFit) {
  const BarCase& c = GetParam();
  BarLayout* layout = nullptr;
  ListView* list = Ready(&layout);
  list->GetEnableIndicatorBar().Set(true);
  list->GetAutoHideIndicatorBar().Set(c.autoHide);
  list->GetDisplayIndicatorOnPan().Set(c.onPan);
  std::string events;
  struct Recorder {
    std::string* events;
    void Changed(bool shown) { *events += shown ? "shown " : "hidden "; }
  } recorder{&events};
  list->OnIndicatorBarVisibility.ConnectMember(&recorder, &Recorder::Changed);
  int number = 0;
  for (const BarStep& step : c.steps) {
    // The collection and the layout are given the same count, so the bar's decision cannot depend
    // on which of them it asks.
    collection->count = step.count;
    layout->count = step.count;
    layout->visible = step.visible;
    layout->scrolling = step.scrolling;
    list->SetMouseCapture(step.pressed);
    list->SetMouseBehavior(step.behavior);
    // Cleared after the setters and right before the frame, so that just the events of this frame
    // are compared.
    events.clear();
    Frame();
    EXPECT_EQ(list->IndicatorBarVisibility(), step.shown) << "step " << number;
    EXPECT_EQ(events, step.events) << "step " << number;
    ++number;
  }
}

// A step gives count, visible, scrolling, pressed, behavior, shown and events. Example: with 5 of
// 10 visible a touch gives "shown ", scrolling on keeps the bar without another event, and letting
// go at rest gives "hidden ". Once 10 of 10 fit, the bar hides with one event, and a further frame
// in that state adds none. An empty list clears the flag silently.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndicatorBarTest,
    ::testing::Values(
        BarCase{"WithoutAutoHideTheBarStaysWithoutEventsUntilEverythingFits",
                false,
                false,
                {{10, 5, false, false, 0, true, ""},
                 {10, 5, false, false, 0, true, ""},
                 {10, 10, false, false, 0, false, "hidden "},
                 {10, 10, false, false, 0, false, ""}}},
        BarCase{"AnEmptyListClearsTheFlagWithoutAnEvent",
                false,
                false,
                {{10, 5, false, false, 0, true, ""}, {0, 0, false, false, 0, false, ""}}},
        BarCase{"AutoHideShowsTheBarWhileTouchedOrScrolling",
                true,
                false,
                {{10, 5, false, false, 0, false, ""},
                 {10, 5, false, true, 0, true, "shown "},
                 {10, 5, true, false, 6, true, ""},
                 {10, 5, false, false, 0, false, "hidden "}}},
        BarCase{"OnPanATouchAloneDrawsNothingUntilTheListMoves",
                true,
                true,
                {{10, 5, false, true, 0, false, ""},
                 {10, 5, false, true, 4, true, "shown "},
                 {10, 5, true, true, 4, true, ""},
                 {10, 5, false, false, 0, false, "hidden "}}},
        BarCase{"OnPanScrollingShowsTheBar",
                true,
                true,
                {{10, 5, true, false, 6, true, "shown "}, {10, 5, false, false, 0, false, "hidden "}}},
        BarCase{"AShownBarHidesOnceEverythingFitsAtRest",
                true,
                false,
                {{10, 5, false, true, 0, true, "shown "}, {10, 10, false, true, 0, false, "hidden "}}}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, TheBarsVerticesStandAtItsOffsetWithTheThumbInsetAndItsOpacityOnStop) {
  BarLayout* layout = nullptr;
  ListView* list = Ready(&layout);
  list->GetEnableIndicatorBar().Set(true);
  list->GetAutoHideIndicatorBar().Set(false);
  // The thumb follows from head, visible and count: it starts at 2/10 of the 60-high track, which
  // is 12, and ends at (2 + 5)/10 of it, which is 42.
  layout->head = 2;
  layout->count = 10;
  layout->visible = 5;
  Frame();
  // A reference to the list's own array and not a copy, so the checks after later frames read the
  // new values through it.
  const auto& v = list->GetBarVertices();
  // One unit in 16.16 fixed point. There are three coordinates per vertex, vertices 0 to 3 for the
  // track and 4 to 7 for the thumb, so v[6] is the x of vertex 2 and v[12] the x of vertex 4.
  constexpr int32_t kOne = 65536;
  // Track: 7 wide left of x 40, the whole 60 high.
  EXPECT_EQ(v[0], 33 * kOne);
  EXPECT_EQ(v[4], -60 * kOne);
  EXPECT_EQ(v[6], 40 * kOne);
  // Thumb: from x 34 to 39, from 2/10 to 7/10 of the height.
  EXPECT_EQ(v[12], 34 * kOne);
  EXPECT_EQ(v[13], -12 * kOne);
  EXPECT_EQ(v[16], -42 * kOne);
  EXPECT_EQ(v[18], 39 * kOne);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[3 * i + 2], 0);
  // Also a live reference, with four components per vertex: index 3 is the alpha of the track's
  // first vertex, 16 the red and 19 the alpha of the thumb's first vertex.
  const auto& colours = list->GetBarColours();
  EXPECT_EQ(colours[3], 0) << "the default track is transparent";
  EXPECT_EQ(colours[16], 70);
  EXPECT_EQ(colours[19], 255);

  struct OffsetCase {
    int offset;
    int32_t right;
  };
  // Offsets are clamped to what 16.16 can hold: -40000 becomes -32768. On the upper side 40000
  // becomes 32766 and not 32767, because 32767 is the value that selects the right edge, here x
  // 40.
  for (const OffsetCase& c : {OffsetCase{20, 20 * kOne}, OffsetCase{-40000, -32768 * kOne},
                              OffsetCase{40000, 32766 * kOne}, OffsetCase{32767, 40 * kOne}}) {
    list->SetIndicatorBarOffset(c.offset);
    Frame();
    EXPECT_EQ(v[6], c.right) << c.offset;
  }

  // The opacity replaces the alpha of the thumb while the list is at rest; scrolling brings back
  // the alpha of its colour, 255.
  list->GetBarOpacityOnStop().Set(128);
  Frame();
  EXPECT_EQ(colours[19], 128) << "at rest";
  EXPECT_EQ(colours[3], 0) << "the track keeps its own alpha";
  layout->scrolling = true;
  Frame();
  EXPECT_EQ(colours[19], 255) << "while scrolling";
  layout->scrolling = false;
  // 0x1C0 is 448, above the 255 an alpha can hold. The value is reported in the trace and its low
  // byte, 0xC0, is what ends up in the colours.
  list->GetBarOpacityOnStop().Set(0x1C0);
  Frame();
  EXPECT_EQ(colours[19], 0xC0);
  EXPECT_TRUE(trace.Contains(Assertion("m_BarOpacityOnStop <= 255", 432)));

  // The collection still has its 100 entries; it is the layout alone that reports no items. The
  // thumb's position divides by that count, so the bar has to be dropped before it is computed.
  layout->count = 0;
  layout->visible = -1;
  Frame();
  EXPECT_FALSE(list->IndicatorBarVisibility()) << "a layout of no items has no bar to divide";
}

TEST_F(ListViewTest, OnlyTheThumbOfTheDefaultColoursIsSeenOverTheItems) {
  BarLayout* layout = nullptr;
  ListView* list = Ready(&layout);
  list->GetEnableIndicatorBar().Set(true);
  list->GetAutoHideIndicatorBar().Set(false);
  Frame();
  // With head 0 and 5 of 10 visible the thumb covers the upper half: from x 34 and y 0, 5 wide and
  // 30 high, so 5 * 30 = 150 pixels.
  EXPECT_EQ(CoverageOf(Pixel{70, 70, 70, 255}), (t7test::Coverage{34, 0, 5, 30, 150}));
  EXPECT_EQ(CoverageOf(Pixel{255, 255, 255, 255}).count, 0) << "the track is transparent";
}

// A translucent track and a thumb made translucent at rest, over a bar drawn before the list: the
// track shows its colour over the bar, the thumb its own over both, and the bar beside them is
// untouched. Batched, the track and the thumb join one draw after the bar's; each quad drawn on its
// own, they take a draw each, and the pixels are the same.
TEST_F(ListViewTest, TheTrackAndTheThumbAreDrawnOverWhatCameBeforeInOneDrawOfTheBatch) {
  // Added before the list and as large as the whole surface, so that there is an opaque blue under
  // every pixel of the indicator bar.
  GLESSprite2D* under = Add<GLESSprite2D>();
  under->GetSize().Set(Size{Fixed(kSide), Fixed(kSide)});
  under->SetColor(Color{0, 0, 255, 255});
  BarLayout* layout = nullptr;
  ListView* list = Ready(&layout);
  list->GetEnableIndicatorBar().Set(true);
  list->GetAutoHideIndicatorBar().Set(false);
  list->GetIndicatorBorderColor().Set(Color{255, 0, 0, 128});
  list->GetIndicatorColor().Set(Color{0, 255, 0, 255});
  // The thumb's own colour is opaque; this gives it half opacity because the list is at rest
  // throughout the test.
  list->GetBarOpacityOnStop().Set(128);
  layout->head = 2;  // the track from x 33 to 40; the thumb from x 34 to 39, y 12 to 42
  std::vector<Pixel> pixels[2];
  uint64_t draws[2] = {};
  // The flag also serves as the index into both arrays: slot 0 holds the run without batching,
  // slot 1 the run with it.
  for (const bool batching : {false, true}) {
    QuadBatch::SetEnabled(batching);
    Frame();
    const uint64_t before = CGLESStateMachine::Instance().DrawCalls();
    // The draw calls are counted over this second frame, so work done once after the switch stays
    // out of the number.
    Frame();
    draws[batching] = CGLESStateMachine::Instance().DrawCalls() - before;
    pixels[batching] = m_gl.ReadPixels(0, 0, kSide, kSide);
    // Red at alpha 128 over blue: red 128, blue 255 * 127 / 255 = 127. The tolerance allows for
    // the rounding of a 565 surface.
    EXPECT_PRED3(t7test::HeadlessGL::Near, At(36, 5), (Pixel{128, 0, 127, 255}), t7test::HeadlessGL::kTolerance565)
        << "the track over the bar, batching " << batching;
    // Green at alpha 128 over that result: red 128 * 127 / 255 is about 64, green 128, blue 127 *
    // 127 / 255 about 63. Drawing the thumb before the track would give other values.
    EXPECT_PRED3(t7test::HeadlessGL::Near, At(36, 30), (Pixel{64, 128, 63, 255}), t7test::HeadlessGL::kTolerance565)
        << "the thumb over the track, batching " << batching;
    // Column 33 is the track's first, one to the left of the thumb, so it shows the track's blend
    // at a height where the thumb is present.
    EXPECT_PRED3(t7test::HeadlessGL::Near, At(33, 30), (Pixel{128, 0, 127, 255}), t7test::HeadlessGL::kTolerance565)
        << "the track's edge beside the thumb, batching " << batching;
    // One point on either side of the track's 33 to 40, where nothing may have been blended over
    // the blue.
    for (const int x : {20, 45})
      EXPECT_PRED3(t7test::HeadlessGL::Near, At(x, 30), (Pixel{0, 0, 255, 255}), t7test::HeadlessGL::kTolerance565)
          << "the bar at x " << x << ", batching " << batching;
  }
  // The switch is static and outlives this test, so batching is left on for the tests that follow.
  QuadBatch::SetEnabled(true);
  EXPECT_TRUE(pixels[false] == pixels[true]) << "the same pixels batched";
  EXPECT_EQ(draws[false], 3u) << "the bar, the track, the thumb";
  EXPECT_EQ(draws[true], 2u) << "the bar; the track and the thumb together";
}

// ---- the sequential list view ----------------------------------------------------------------------

// A sequential generator that only records what the list view does with it.
class SequentialGeneratorDouble : public ISequentialItemGenerator {
 public:
  explicit SequentialGeneratorDouble(std::shared_ptr<int> deleted) : m_deleted(std::move(deleted)) {}
  ~SequentialGeneratorDouble() override { ++*m_deleted; }

  int GetCount() const override { return 40; }
  bool GetForceImmediateCleanup() override { return false; }
  void SetForceImmediateCleanup(bool) override {}
  void HintDelayVirtualization() override {}
  void HintEnableVirtualization() override {}
  int GetMaximumItemsPendingCleanup() override { return 0; }
  void SetMaximumItemsPendingCleanup(int) override {}
  int GetCleanupIdleDelay() override { return 0; }
  void SetCleanupIdleDelay(int) override {}
  // Succeeds for one index and fails for others, so a test can tell whether the list view passes
  // on both its index and the answer.
  bool RequestItemDataDump(unsigned index) override { return index == 2; }
  // The host doubles as the initialized state: Initialize sets it and Finalize clears it, so a
  // test can check both the state and which list view it was given.
  bool IsInitialized() override { return host != nullptr; }
  void Initialize(IItemHost* itemHost, Platform*, Library*) override { host = itemHost; }
  void Finalize() override { host = nullptr; }
  void SetStartIndex(int) override {}
  bool HasItemsBeforeHead() override { return false; }
  bool HasItemsAfterTail() override { return false; }
  bool MovePreviousHead() override { return false; }
  bool MoveNextTail() override { return false; }
  bool MoveNextHead() override { return false; }
  bool MovePreviousTail() override { return false; }
  void Reset() override {}
  int GetHeadIndex() override { return 0; }
  int GetTailIndex() override { return 0; }
  int GetRealizedItemCount() override { return 0; }
  int RealizedIndexToCollectionIndex(int index) override { return index; }
  IListItem* GetItem(int) override { return nullptr; }
  bool IsRealizedItemAHeader(int) override { return false; }
  int GetRealizedIndexForItem(Node*) override { return -1; }
  IListItem* GetChildNodeFromObject(Node*) override { return nullptr; }
  Vector3F GetRealizedItemSize(int, const Vector3F&, const Vector3F& size, const Vector3F&) override { return size; }
  void SelectRealizedIndex(int) override {}
  bool SelectObject(Node*) override { return true; }
  int GetSelectedIndex() override { return -1; }
  bool GetRecycleItems() override { return false; }
  void SetRecycleItems(bool) override {}
  bool GetRecycleHeaders() override { return false; }
  void SetRecycleHeaders(bool) override {}
  ostrim::SwigScriptObject GetScriptObject() override { return {nullptr, this, 0}; }

  IItemHost* host = nullptr;

 private:
  std::shared_ptr<int> m_deleted;
};

// A sequential layout whose realized index under a point is its y in 10-pixel rows.
class SequentialLayoutDouble : public ISequentialListLayout {
 public:
  explicit SequentialLayoutDouble(std::shared_ptr<int> deleted) : m_deleted(std::move(deleted)) {}
  ~SequentialLayoutDouble() override { ++*m_deleted; }

  // Here the generator marks the initialized state. Finalize clears it and leaves host as it was,
  // so host alone says nothing about being initialized.
  bool IsInitialized() override { return generator != nullptr; }
  void Initialize(ISequentialItemGenerator* g, IItemHost* h) override {
    generator = g;
    host = h;
  }
  void Finalize() override { generator = nullptr; }
  // y is negative below the top, hence the sign change: y -35 gives 3.5, cut to row 3. The x is
  // ignored.
  int GetRealizedIndexAtPoint(float, float y) override { return static_cast<int>(-y / 10); }
  void PerformLayout() override { ++passes; }
  void UpdateItems(UpdateContext&) override {}
  bool GetAllowScrollToEnd() override { return false; }
  void SetAllowScrollToEnd(bool) override {}
  void ResetScrolling() override {}
  bool SupportsRelativeScrolling() override { return false; }
  void ApplyScrollDelta(Vector3F) override {}
  bool SupportsAbsoluteScrolling() override { return false; }
  Vector3F GetScrollOffset() override { return Vector3F(0, 0, 0); }
  void SetScrollOffset(Vector3F) override {}
  Vector3F GetMaxScrollOffset() override { return Vector3F(0, 0, 0); }
  // Without momentum support the list view must report ApplyMomentum in the trace and not forward
  // it to this layout.
  bool SupportsMomentum() override { return false; }
  void ApplyMomentum(Vector3F) override {}
  Vector3F GetMomentum() override { return Vector3F(0, 0, 0); }
  void ClearMomentum() override {}
  void EnableMomentum() override {}
  void DisableMomentum() override {}
  bool IsScrolling() override { return false; }
  bool SupportsSnapping() override { return false; }
  void EnableSnapping() override {}
  void DisableSnapping() override {}
  bool AcceptsFocus() override { return false; }
  bool AcceptFocus(FocusMovedDirection::Value) override { return false; }
  void NotifyChildHasFocus(SceneGraphObject*, SceneGraphObject*) override {}
  bool ProcessKey(KeyboardEvent::Value, Key&) override { return false; }
  using ILayout::JumpToIndex;
  // Overriding this overload alone would hide the inherited ones of the same name; the using
  // declaration above keeps them callable on this class.
  void JumpToIndex(unsigned, ListAlignment::Value, ListAlignmentOptions::Value) override {}
  void JumpToFirstVisible() override {}
  // Fixed answers, different from each other, so that the test can tell the first visible index,
  // 3, from the visible count, 6.
  int GetVisibleHeadIndex() override { return 3; }
  int GetVisibleCount() override { return 6; }
  int GetItemCount() override { return 40; }
  bool GetDisableVirtualization() override { return false; }
  void SetDisableVirtualization(bool) override {}
  int GetScrollPos() override { return 0; }
  int GetAllItemsHeight() override { return 0; }
  int GetViewportHeight() override { return 0; }

  ISequentialItemGenerator* generator = nullptr;
  IItemHost* host = nullptr;
  int passes = 0;

 private:
  std::shared_ptr<int> m_deleted;
};

TEST_F(ListViewTest, ASequentialListViewDrivesItsSequentialGeneratorAndLayoutTheSameWay) {
  SequentialListView* list = NewList<SequentialListView>(false);
  auto* generator = new SequentialGeneratorDouble(deletedGenerators);
  auto* layout = new SequentialLayoutDouble(deletedLayouts);
  // Layout first and before attaching, the order in which both parts have to wait the longest:
  // neither can be initialized until the movie is there.
  list->SetLayout(layout);
  list->SetGenerator(generator);
  EXPECT_FALSE(generator->IsInitialized()) << "no movie yet";
  m_camera->Attach(list);
  EXPECT_EQ(generator->host, list);
  // The layout is given the generator and the list as host in one Initialize call, which needs the
  // generator to be set already.
  EXPECT_EQ(layout->generator, generator);
  EXPECT_EQ(layout->host, list);
  Frame();
  EXPECT_EQ(layout->passes, 1);
  EXPECT_EQ(list->GetIndexAtPoint(5, -35), 3) << "the layout's realized index";
  EXPECT_EQ(list->GetFirstVisibleIndex(), 3);
  EXPECT_EQ(list->GetTotalVisibleCount(), 6);
  EXPECT_TRUE(list->DumpData(2));
  EXPECT_FALSE(list->DumpData(1));
  list->ApplyMomentum(Vector3F(0, 1, 0));
  EXPECT_TRUE(trace.Contains(Assertion("false", 846)));

  auto* other = new SequentialGeneratorDouble(deletedGenerators);
  // The old generator is deleted at once, and the layout must be initialized again with the new
  // one, or it would keep a pointer to the deleted object.
  list->SetGenerator(other);
  EXPECT_EQ(*deletedGenerators, 1);
  EXPECT_EQ(layout->generator, other);
  // Frees the second generator and the one layout that served throughout, which gives final counts
  // of 2 and 1.
  delete list;
  EXPECT_EQ(*deletedGenerators, 2);
  EXPECT_EQ(*deletedLayouts, 1);
}

}  // namespace
