// Tests of the events of list layouts, through a stand-in path layout and a stand-in generator: the
// selector hooks and the selection changes that fire them, the layout's subscriptions to its
// generator, the point hooks with their defaults, the realized-viewport hook, the arranged-item
// notification of a copied layout, and vectors that handlers cannot write back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ListScriptTest.h"
#include "tessel7/lists/ICollectionNotify.h"
#include "tessel7/lists/ListEvents.h"

namespace {

using listtest::StandInNode;
using ostrim::AskHook;
using ostrim::OfferHook;

// Stands in for a generator: its collection events, its selection event, and a reset to count.
class TestGenerator : public ICollectionNotify {
 public:
  int GetCount() const override { return 0; }
  // Counts only and fires no CollectionReset, so OnCollectionReset can call it without coming back
  // into itself.
  void Reset() { ++resets; }

  ostrim::RangeEvent SelectedIndexChanged;
  int resets = 0;
};

// Stands in for a path layout: the events it owns, the operations that fire them as the layout's
// do, and the member slots with which it follows its generator.
class TestLayout {
 public:
  void RequestLayout() { ++layoutRequests; }

  // The slots may take fewer arguments than the events carry: OnItemsChanged leaves out the index
  // and the count. m_generator is set here because the move and reset slots work on it.
  void ConnectGeneratorEvents(TestGenerator& generator) {
    generator.ItemsAdded.ConnectMember(this, &TestLayout::OnItemsChanged);
    generator.ItemsRemoved.ConnectMember(this, &TestLayout::OnItemsChanged);
    generator.ItemsReplaced.ConnectMember(this, &TestLayout::OnItemsChanged);
    generator.ItemsMoved.ConnectMember(this, &TestLayout::OnItemsMoved);
    generator.CollectionReset.ConnectMember(this, &TestLayout::OnCollectionReset);
    generator.SelectedIndexChanged.ConnectMember(this, &TestLayout::OnSelectionChanged);
    m_generator = &generator;
  }
  // Each DisconnectMember must name the same object and slot as its counterpart above; one left
  // out would go on requesting layouts.
  void DisconnectGeneratorEvents(TestGenerator& generator) {
    generator.ItemsAdded.DisconnectMember(this, &TestLayout::OnItemsChanged);
    generator.ItemsRemoved.DisconnectMember(this, &TestLayout::OnItemsChanged);
    generator.ItemsReplaced.DisconnectMember(this, &TestLayout::OnItemsChanged);
    generator.ItemsMoved.DisconnectMember(this, &TestLayout::OnItemsMoved);
    generator.CollectionReset.DisconnectMember(this, &TestLayout::OnCollectionReset);
    generator.SelectedIndexChanged.DisconnectMember(this, &TestLayout::OnSelectionChanged);
  }

  // OfferHook returns true when a handler set the flag, and the node is then left as the handler
  // left it. The layout request follows in either case.
  void ShowSelectionNode() {
    if (!selectionNode) return;
    if (!OfferHook(ExtendShowSelector, selectionNode)) selectionNode->visible = true;
    RequestLayout();
  }
  // A node that is not visible is not offered to the handlers. One that a handler claimed but left
  // visible is offered again at the next clearing.
  void HideSelectionNode() {
    if (!selectionNode || !selectionNode->visible) return;
    if (!OfferHook(ExtendHideSelector, selectionNode)) selectionNode->visible = false;
  }

  // The four point questions differ in their fallback, used when no handler sets the flag: first
  // for the position, 100 for the opacity, 1 1 1 for the scale and zero for the rotation. Handlers
  // start from zero in all four, so setting only the flag gives zero, even for the scale.
  Vector3F GetPositionAtPoint(unsigned index, const Vector3F& first, const Vector3F& second) {
    return AskHook<Vector3F>(ExtendGetPositionAtPoint, Vector3F(), first, index, first, second);
  }
  float GetOpacityAtPoint(unsigned index, const Vector3F& first, const Vector3F& second) {
    return AskHook<float>(ExtendGetOpacityAtPoint, 0.0f, 100.0f, index, first, second);
  }
  Vector3F GetScaleAtPoint(unsigned index, const Vector3F& first, const Vector3F& second) {
    return AskHook<Vector3F>(ExtendGetScaleAtPoint, Vector3F(), Vector3F(1, 1, 1), index, first, second);
  }
  Vector3F GetRotationAtPoint(unsigned index, const Vector3F& first, const Vector3F& second) {
    return AskHook<Vector3F>(ExtendGetRotationAtPoint, Vector3F(), Vector3F(), index, first, second);
  }
  // The out parameters point at the caller's own vectors, so each write takes effect at once and
  // is not undone by a later error or by leaving the flag false. The caller must put the defaults
  // in before the call.
  void GetRealizedViewport(Vector3F& origin, Vector3F& extent) {
    bool handled = false;  // not read: what the handlers wrote is the viewport
    ExtendGetRealizedViewport.Fire(out_param<Vector3F>(&origin), out_param<Vector3F>(&extent),
                                   out_param<bool>(&handled));
  }

  ostrim::NotifyEvent onMomentumFinish;
  ostrim::NotifyEvent onLowMomentum;
  ostrim::NotifyEvent onUpdateLayout;
  ostrim::SelectorHook<StandInNode> ExtendShowSelector;
  ostrim::SelectorHook<StandInNode> ExtendHideSelector;
  ostrim::ViewportHook ExtendGetRealizedViewport;
  ostrim::PointHook ExtendGetPositionAtPoint;
  ostrim::OpacityHook ExtendGetOpacityAtPoint;
  ostrim::PointHook ExtendGetScaleAtPoint;
  ostrim::PointHook ExtendGetRotationAtPoint;
  ostrim::ItemArrangedEvent<StandInNode> OnItemArranged;

  // Borrowed from the test; null means that there is no selector, and showing and hiding then do
  // nothing.
  StandInNode* selectionNode = nullptr;
  int layoutRequests = 0;

 private:
  void OnItemsChanged() { RequestLayout(); }
  // Asks for layout before and after the reset, so one move counts as two requests and one reset,
  // against a single request for a collection reset.
  void OnItemsMoved() {
    RequestLayout();
    m_generator->Reset();
    RequestLayout();
  }
  void OnCollectionReset() {
    m_generator->Reset();
    RequestLayout();
  }
  // Without a node the hiding branch is taken and returns at once, and just the request below
  // remains. With one, a selection costs two requests, one from ShowSelectionNode and one here;
  // clearing costs one.
  void OnSelectionChanged(int, int next) {
    if (selectionNode && next >= 0)
      ShowSelectionNode();
    else
      HideSelectionNode();
    RequestLayout();
  }

  TestGenerator* m_generator = nullptr;
};

// Listed in the order in which ConnectGeneratorEvents connects. Script handlers and member slots
// count alike.
std::vector<int> Counts(TestGenerator& generator) {
  return {generator.ItemsAdded.GetConnectedCount(),      generator.ItemsRemoved.GetConnectedCount(),
          generator.ItemsReplaced.GetConnectedCount(),   generator.ItemsMoved.GetConnectedCount(),
          generator.CollectionReset.GetConnectedCount(), generator.SelectedIndexChanged.GetConnectedCount()};
}

std::string Text(const Vector3F& v) {
  char text[64];
  snprintf(text, sizeof text, "%g %g %g", v.x, v.y, v.z);
  return text;
}

using LayoutEvents = listtest::ListScriptTest;

// The flag is read by truth, so set(1) claims the node; a returned true does not. A flag set
// before an error stands.
TEST_F(LayoutEvents, ShowSelectorHandlersTakeOverShowingTheNodeOnlyBySettingTheFlag) {
  const struct {
    const char* body;
    bool handled;
  } cases[] = {
      {"", false},
      {"flag.value = true", true},
      {"flag:set(1)", true},
      {"flag:set(false)", false},
      {"return true", false},
      {"error('show failed')", false},
      {"flag.value = true error('after the flag')", true},
  };
  for (const auto& c : cases) {
    TestGenerator generator;
    TestLayout layout;
    // Starts out hidden, so a visible node at the end means that the layout showed it itself.
    StandInNode node{7};
    layout.selectionNode = &node;
    layout.ConnectGeneratorEvents(generator);
    Connect(layout.ExtendShowSelector, std::string("function(node, flag) note(node.id) ") + c.body + " end");
    generator.SelectedIndexChanged.Fire(-1, 3);
    EXPECT_EQ(node.visible, !c.handled) << c.body;
    EXPECT_EQ(layout.layoutRequests, 2) << c.body;  // the node's, then the selection change's
    EXPECT_EQ(Log(), "7") << c.body;
  }
  EXPECT_TRUE(trace.Contains("show failed"));
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LayoutEvents, ClearingTheSelectionHidesTheNodeUnlessAHandlerDoes) {
  for (const bool handled : {false, true}) {
    TestGenerator generator;
    TestLayout layout;
    // Starts out visible, as HideSelectionNode does nothing otherwise. The handler writes the flag
    // but does not hide the node, so a claimed node is still visible afterwards.
    StandInNode node{7, true};
    layout.selectionNode = &node;
    layout.ConnectGeneratorEvents(generator);
    Connect(layout.ExtendHideSelector,
            std::string("function(node, flag) note('hide') flag.value = ") + (handled ? "true" : "false") + " end");
    generator.SelectedIndexChanged.Fire(3, -1);
    EXPECT_EQ(node.visible, handled);
    EXPECT_EQ(layout.layoutRequests, 1);  // hiding itself requests none

    generator.SelectedIndexChanged.Fire(3, -1);  // a node that is not visible is not offered again
    EXPECT_EQ(Log(), handled ? "hide hide" : "hide");
  }
}

TEST_F(LayoutEvents, TheLayoutFollowsItsGeneratorBesideScriptHandlers) {
  TestGenerator generator;
  TestLayout layout;
  Connect(generator.ItemsAdded, "function(index, count) note('added', index, count) end");
  Connect(generator.ItemsMoved, "function(a, b, c) note('moved', a, b, c) end");
  // The third argument of Connect is a context value, handed to the script ahead of the event's
  // own arguments.
  Connect(generator.CollectionReset, "function(ctx) note(ctx) error('reset failed') end", "'reset'");

  layout.ConnectGeneratorEvents(generator);
  layout.ConnectGeneratorEvents(generator);  // equal live slots are refused
  // Two where a script is connected as well, one elsewhere; a second round of slots that got
  // through would give 3 and 2.
  EXPECT_EQ(Counts(generator), (std::vector<int>{2, 1, 1, 2, 2, 1}));

  generator.ItemsAdded.Fire(0, 2);
  EXPECT_EQ(layout.layoutRequests, 1);
  generator.ItemsMoved.Fire(1, 4, 2);
  EXPECT_EQ(layout.layoutRequests, 3);
  EXPECT_EQ(generator.resets, 1);
  generator.CollectionReset.Fire();  // the script's error stops nothing that follows it
  EXPECT_EQ(layout.layoutRequests, 4);
  EXPECT_EQ(generator.resets, 2);
  EXPECT_EQ(Log(), "added,0,2 moved,1,4,2 reset");
  EXPECT_TRUE(trace.Contains("reset failed"));

  layout.DisconnectGeneratorEvents(generator);
  // Just the three scripts remain. The two events fired next have no handlers left, so the
  // requests stay at 4.
  EXPECT_EQ(Counts(generator), (std::vector<int>{1, 0, 0, 1, 1, 0}));
  generator.ItemsRemoved.Fire(0, 1);
  generator.SelectedIndexChanged.Fire(-1, 0);
  EXPECT_EQ(layout.layoutRequests, 4);
}

TEST_F(LayoutEvents, PointHooksAnswerOnlyWhenAHandlerSetsTheFlag) {
  const Vector3F first(10, 20, 30);
  const Vector3F second(1, 2, 3);
  const struct {
    const char* vectorBody;  // for position, scale and rotation
    const char* opacityBody;
    bool handled;
    std::string vectorAnswer;  // when handled
    float opacityAnswer;
  } cases[] = {
      {nullptr, nullptr, false, "", 0},
      {"value:set(Vector3F(5, 6, 7)) handled.value = true", "value:set(0.25) handled.value = true", true, "5 6 7",
       0.25f},
      {"value.value.y = 6 handled:set(true)", "value.value = 0.5 handled:set(true)", true, "0 6 0", 0.5f},
      {"value:set(second) handled.value = true", "value:set(second.z) handled.value = true", true, "1 2 3", 3},
      {"handled.value = true", "handled.value = true", true, "0 0 0", 0},
      {"handled.value = true value:set(42)", "handled.value = true value:set('x')", true, "0 0 0", 0},
      {"return Vector3F(5, 6, 7)", "return 0.5", false, "", 0},
      {"value:set(Vector3F(5, 6, 7)) error('point failed')", "value:set(0.5) error('point failed')", false, "", 0},
      {"value:set(Vector3F(5, 6, 7)) handled.value = true error('late')",
       "value:set(0.5) handled.value = true error('late')", true, "5 6 7", 0.5f},
  };
  // Each row asks all four questions. A value of the wrong type fails in set and leaves the zero
  // start, but a flag set before it stands, so the answer is zero and not the fallback. A returned
  // value is ignored, and a value set before an error is dropped unless the flag was set too.
  for (const auto& c : cases) {
    TestLayout layout;
    if (c.vectorBody) {
      const std::string vectorHandler =
          std::string("function(index, first, second, value, handled) ") + c.vectorBody + " end";
      Connect(layout.ExtendGetPositionAtPoint, vectorHandler);
      Connect(layout.ExtendGetScaleAtPoint, vectorHandler);
      Connect(layout.ExtendGetRotationAtPoint, vectorHandler);
      Connect(layout.ExtendGetOpacityAtPoint,
              std::string("function(index, first, second, value, handled) ") + c.opacityBody + " end");
    }
    const std::string label = c.vectorBody ? c.vectorBody : "not connected";
    EXPECT_EQ(Text(layout.GetPositionAtPoint(4, first, second)), c.handled ? c.vectorAnswer : Text(first)) << label;
    EXPECT_EQ(Text(layout.GetScaleAtPoint(4, first, second)), c.handled ? c.vectorAnswer : "1 1 1") << label;
    EXPECT_EQ(Text(layout.GetRotationAtPoint(4, first, second)), c.handled ? c.vectorAnswer : "0 0 0") << label;
    EXPECT_EQ(layout.GetOpacityAtPoint(4, first, second), c.handled ? c.opacityAnswer : 100.0f) << label;
  }
  EXPECT_TRUE(trace.Contains("Invalid argument 2"));  // a number where a vector belongs
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LayoutEvents, HandlersReceiveCopiesOfTheVectorsTheyCannotChange) {
  TestLayout layout;
  StandInNode node{3};
  // This handler leaves the flag alone, so the answer is first itself. It reads back its own
  // writes, 99 and 99, which shows that the copies can be written while the layout's vectors stay
  // as they are.
  Connect(layout.ExtendGetPositionAtPoint,
          "function(index, first, second, value, handled)\n"
          "  note(index, first.x, first.y, first.z, second.x, second.y, second.z)\n"
          "  first.x = 99 second.z = 99 note(first.x, second.z)\n"
          "end");
  Connect(layout.OnItemArranged,
          "function(index, node, first, second) note(index, node.id, first.x, second.z) first.x = 99 end");
  Vector3F first(10, 20, 30);  // the layout's own vectors, handed on as constant references
  Vector3F second(1, 2, 3);
  EXPECT_EQ(Text(layout.GetPositionAtPoint(4, first, second)), "10 20 30");
  // first.x is logged as 10 here: what the earlier handler wrote went no further than its copy.
  layout.OnItemArranged.Fire(4, &node, first, second);
  EXPECT_EQ(Text(first), "10 20 30");
  EXPECT_EQ(Text(second), "1 2 3");
  EXPECT_EQ(Log(), "4,10,20,30,1,2,3 99,99 4,3,10,3");
  // Forces the finalizers of the copies to run inside the test, so a copy with two owners would
  // show here rather than when the state closes.
  EXPECT_EQ(Run("collectgarbage()"), "");  // the copies are the script's to delete
}

TEST_F(LayoutEvents, TheViewportHookChangesTheVectorsInPlace) {
  // value and get() both hand out the vector itself, so e.y = e.y + 200 turns 240 into 440 without
  // a set. In the failing row the 5 written before the error stays, and the 6 after it is not
  // written.
  const struct {
    const char* body;
    std::string origin, extent;
  } cases[] = {
      {nullptr, "0 0 0", "320 240 0"},
      {"origin.value.y = -200 local e = extent:get() e.y = e.y + 200", "0 -200 0", "320 440 0"},
      {"extent:set(Vector3F(1, 2, 3)) handled.value = false", "0 0 0", "1 2 3"},
      {"return Vector3F(1, 2, 3)", "0 0 0", "320 240 0"},
      {"origin.value.x = 5 error('viewport failed') origin.value.x = 6", "5 0 0", "320 240 0"},
  };
  for (const auto& c : cases) {
    TestLayout layout;
    if (c.body)
      Connect(layout.ExtendGetRealizedViewport, std::string("function(origin, extent, handled) ") + c.body + " end");
    Vector3F origin;
    Vector3F extent(320, 240, 0);
    layout.GetRealizedViewport(origin, extent);
    const std::string label = c.body ? c.body : "not connected";
    EXPECT_EQ(Text(origin), c.origin) << label;
    EXPECT_EQ(Text(extent), c.extent) << label;
  }
}

TEST_F(LayoutEvents, ACopiedLayoutCallsTheScriptsOfItsEvents) {
  TestLayout layout;
  StandInNode node{5};
  // The handler names three parameters; Lua drops the two vectors that follow them.
  Connect(layout.OnItemArranged, "function(ctx, index, node) note(ctx, index, node.id) end", "'arranged'");
  Connect(layout.onUpdateLayout, "function(ctx) note(ctx) end", "'updated'");
  // The copy takes over the connected scripts, and firing either object calls the script once, not
  // once for each layout.
  TestLayout copy(layout);
  layout.OnItemArranged.Fire(1, &node, Vector3F(), Vector3F());
  copy.OnItemArranged.Fire(2, &node, Vector3F(), Vector3F());
  copy.onUpdateLayout.Fire();
  EXPECT_EQ(Log(), "arranged,1,5 arranged,2,5 updated");
  EXPECT_EQ(copy.OnItemArranged.GetConnectedCount(), 1);
  EXPECT_EQ(copy.onMomentumFinish.GetConnectedCount(), 0);
}

}  // namespace
