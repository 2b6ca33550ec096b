// Tests of list handlers that change the list under the engine's own work, as a scene script
// would: a generator or layout replaced or removed from a handler fired by its own pass, its items'
// selection or its motion, the collection edited from a handler while the list walks its items, and
// the node holding the list view collected by a handler. The list goes on with what is still there;
// nothing it let go or deleted is touched again, and it is freed once the engine's work is over.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ModuleState.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/PathLayout.h"
#include "tessel7/lists/SequentialListView.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/UpdateContext.h"

namespace {

using bindingtest::ModuleState;

// A list view of either kind in a movie with a script state, lent to scripts as "list", 40 wide and
// 120 high, over the entries 1 to 20 of "entries".
template <class List>
class ListHandlers : public ::testing::Test {
 protected:
  ListHandlers() {
    state.Attach(list, &movie);
    state.Lend(list, u"list");
    EXPECT_EQ(state.Run("local v = Vector3Property() v.x = 40 v.y = 120 list.Viewport = v\n"
                        "entries = VectorNotifyint()\n"
                        "for i = 1, 20 do entries:push_back(i) end"),
              "");
  }

  // What the handlers deleted and still waits (the frames below call the engine directly, as no host
  // does) goes before the list view.
  ~ListHandlers() override { ostrim::DeferredDelete::Flush(); }

  // One update of the list view: its layout pass, then its items.
  void Frame() {
    tessel7::UpdateContext context;
    context.BeginPass();
    list.Update(context);
  }

  // The list's children are its realized items (and nothing it let go stays among them).
  size_t Hosted() { return list.GetChildren().size(); }

  // Handlers of every item made or destroyed that jump and force a pass, four deep. Inside the
  // list's work the pass is left to its next update (said once), so a forced pass makes at most one
  // viewport of items (3) and each update at most one more, not passes within passes making them
  // by the hundred.
  void ForcedPassesWaitForTheNextUpdate() {
    const int said = ProblemTally::Count(ProblemTally::kListBoundReached);
    EXPECT_EQ(state.Run("made, depth = 0, 0\n"
                        "local function again(index)\n"
                        "  if depth >= 4 then return end\n"
                        "  depth = depth + 1 list:JumpToIndex(index) list:ForceLayout() depth = depth - 1\n"
                        "end\n"
                        "gen.ItemCreated:connect(function() made = made + 1 again((made * 7) % 20) end)\n"
                        "gen.ItemDestroyed:connect(function() again(19) end)\n"
                        "list:ForceLayout()\n"
                        "assert(made <= 3, made)"),
              "");
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(state.Run("assert(made <= 3 + 3 * 4, made)"), "");
    EXPECT_EQ(ProblemTally::Count(ProblemTally::kListBoundReached), said + 1);
    EXPECT_TRUE(trace.Contains("ForceLayout during a list's own work")) << trace.Text();
  }

  t7test::CapturedTrace trace;
  ModuleState state;
  tessel7::Movie movie;
  List list;
};

// Tile lists: items 40 x 40, so three show at once.
class TileListHandlers : public ListHandlers<tessel7::ListView> {
 protected:
  TileListHandlers() {
    EXPECT_EQ(state.Run("gen = LibraryGeneratorint(entries, nil, 'none', 1)\n"
                        "function tiles(kind) local l = kind() l.ItemSize = Vector3F(40, 40, 0) return l end\n"
                        "layout = tiles(TileLayout)\n"
                        "list:SetGenerator(gen) list:SetLayout(layout)"),
              "");
  }
};

// Sequential lists: the script makes the items, 40 high.
class SequentialListHandlers : public ListHandlers<tessel7::SequentialListView> {
 protected:
  SequentialListHandlers() {
    EXPECT_EQ(state.Run("gen = LUASequentialGeneratorint(entries)\n"
                        "gen.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                        "  item.value = ComponentListItem() handled.value = true\n"
                        "end)\n"
                        "function rows() local l = SequentialLayout() l.ItemSize = Vector3F(40, 40, 0) return l end\n"
                        "layout = rows()\n"
                        "list:SetGenerator(gen) list:SetLayout(layout)"),
              "");
  }
};

// ---- a generator or layout let go by a handler of its own work ------------------------------------

TEST_F(TileListHandlers, AGeneratorOrLayoutReplacedFromItemCreatedEndsThePass) {
  const char* const replacements[] = {"list:SetGenerator(nil)", "list:SetLayout(tiles(TileLayout))",
                                      "list:SetLayout(nil)"};
  for (const char* replace : replacements) {
    ASSERT_EQ(state.Run(std::string("gen = LibraryGeneratorint(entries, nil, 'none', 1) list:SetGenerator(gen)\n"
                                    "list:SetLayout(tiles(TileLayout))\n"
                                    "gen.ItemCreated:connect(function() ") +
                        replace + " end)\n"
                                  "list:ForceLayout()"),
              "")
        << replace;
    Frame();
    EXPECT_EQ(Hosted(), 0u) << replace << ": the generator let go keeps no item in the list";
  }
  EXPECT_FALSE(trace.Contains("m_RealizedItems.empty()"));
}

TEST_F(TileListHandlers, AGeneratorRemovedFromAnItemsOnSelectedIsDeletedAfterTheSelection) {
  ASSERT_EQ(state.Run("gen.ItemCreated:connect(function(entry, item)\n"
                      "  item.OnSelected:connect(function() list:SetGenerator(nil) end)\n"
                      "end)\n"
                      "list:ForceLayout()\n"
                      "gen:SelectIndex(1)"),
            "");
  EXPECT_EQ(list.GetGeneratorObject(), nullptr);
  EXPECT_EQ(Hosted(), 0u);
}

TEST_F(TileListHandlers, ALayoutReplacedFromItsMomentumEventsEndsThePass) {
  // onMomentumFinish fires on a pass at rest after a drag; onLowMomentum on the second frame of a
  // glide with so high a threshold.
  const std::pair<const char*, const char*> cases[] = {{"onMomentumFinish", "ApplyScrollDelta(Vector3F(0, 1, 0))"},
                                                       {"onLowMomentum", "ApplyMomentum(Vector3F(0, 0.5, 0))"}};
  for (const auto& [event, motion] : cases) {
    ASSERT_EQ(state.Run(std::string("layout = tiles(TileLayout) layout.LowMomentumThreshold = 1000\n"
                                    "list:SetLayout(layout)\n"
                                    "list:ForceLayout()\n"
                                    "layout:") +
                        motion + "\nlayout." + event + ":connect(function() list:SetLayout(tiles(PathLayout)) end)"),
              "")
        << event;
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_NE(dynamic_cast<tessel7::PathLayout*>(list.GetLayoutObject()), nullptr) << event;
  }
}

TEST_F(SequentialListHandlers, ALayoutOrGeneratorReplacedFromItsOwnWorkEndsThePass) {
  const char* const cases[] = {
      "layout.onMomentumFinish:connect(function() list:SetLayout(rows()) end)",
      "layout.onLowMomentum:connect(function() list:SetLayout(nil) end)",
      "layout.onUpdateLayout:connect(function() list:SetGenerator(nil) end)",
      "gen.ItemCreated:connect(function() list:SetGenerator(nil) end)",
      "gen.ExtendInternalGetItemSize:connect(function() list:SetLayout(rows()) end)",
  };
  for (const char* handler : cases) {
    ASSERT_EQ(state.Run(std::string("gen = LUASequentialGeneratorint(entries)\n"
                                    "gen.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                                    "  item.value = ComponentListItem() handled.value = true\n"
                                    "end)\n"
                                    "layout = rows() layout.LowMomentumThreshold = 1000\n"
                                    "list:SetGenerator(gen) list:SetLayout(layout)\n"
                                    "layout:ApplyMomentum(Vector3F(0, 0.5, 0))\n") +
                        handler),
              "")
        << handler;
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_EQ(state.Run("list:SetGenerator(nil) list:SetLayout(nil)"), "");
    EXPECT_EQ(Hosted(), 0u) << handler;
  }
}

// ---- the collection edited while the list walks its items -------------------------------------------

TEST_F(TileListHandlers, EntriesRemovedByHandlersWhileTheListWalksItsItems) {
  const struct {
    const char* name;
    const char* script;  // the handlers, then a layout pass
    int left;            // entries left
  } cases[] = {
      // The items update from the highest index down: the first one updated removes the lowest.
      {"an item's onUpdate", "items = {}\n"
       "gen.ItemCreated:connect(function(entry, item) items[#items + 1] = item end)\n"
       "list:ForceLayout()\n"
       "items[#items].onUpdate:connect(function() if entries:GetCount() == 20 then entries:remove(0) end end)",
       19},
      {"a path layout's OnItemArranged, the arranged entry", "path = tiles(PathLayout)\n"
       "path.OnItemArranged:connect(function(index, node)\n"
       "  if entries:GetCount() > 17 then entries:remove(index) end\n"
       "end)\n"
       "list:SetLayout(path)\n"
       "list:ForceLayout()",
       17},
      {"ItemCreated of the selected entry, that entry", "gen:SelectIndex(1)\n"
       "gen.ItemCreated:connect(function(entry, item)\n"
       "  if entries:GetCount() == 20 and gen:GetIndexForItem(item) == 1 then entries:remove(1) end\n"
       "end)\n"
       "list:ForceLayout()",
       19},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(state.Run("entries = VectorNotifyint() for i = 1, 20 do entries:push_back(i) end\n"
                        "gen = LibraryGeneratorint(entries, nil, 'none', 1) list:SetGenerator(gen)\n"
                        "list:SetLayout(tiles(TileLayout))\n" +
                        std::string(c.script)),
              "")
        << c.name;
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(state.Run("assert(entries:GetCount() == " + std::to_string(c.left) + ")"), "") << c.name;
    EXPECT_EQ(Hosted(), 3u) << c.name;
  }
}

TEST_F(SequentialListHandlers, ItemCreatedRemovingItsOwnEntryLeavesNoItemOutsideTheRun) {
  // A viewport of one row: the run holds the one record whose item removes its entry.
  ASSERT_EQ(state.Run("local v = Vector3Property() v.x = 40 v.y = 20 list.Viewport = v\n"
                      "gen.ItemCreated:connect(function(entry, item)\n"
                      "  if entries:GetCount() > 18 then entries:remove(0) end\n"
                      "end)\n"
                      "list:ForceLayout()"),
            "");
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(state.Run("assert(entries:GetCount() == 18)\n"
                      "local realized = 0\n"
                      "for r = 0, gen:GetRealizedItemCount() - 1 do\n"
                      "  if gen:GetItem(r) ~= nil then realized = realized + 1 end\n"
                      "end\n"
                      "hosted = realized"),
            "");
  lua_getglobal(state.L, "hosted");
  EXPECT_EQ(Hosted(), static_cast<size_t>(lua_tointeger(state.L, -1)));
  lua_pop(state.L, 1);
  EXPECT_EQ(state.Run("list:SetGenerator(nil)"), "");
  EXPECT_EQ(Hosted(), 0u) << "no orphan item after the reset";
}

// ---- handlers that force passes from the list's own work ---------------------------------------------

TEST_F(TileListHandlers, PassesForcedByItemHandlersWaitForTheNextUpdate) { ForcedPassesWaitForTheNextUpdate(); }

TEST_F(SequentialListHandlers, PassesForcedByItemHandlersWaitForTheNextUpdate) {
  ForcedPassesWaitForTheNextUpdate();
}

// ---- the list view's holder collected by a handler ------------------------------------------------

// A sequential list view held by a node the script made and owns ("holder"), lent to scripts as
// "lv", over the entries 1 to 20, with items of its own making; "drop" lets the holder go.
struct HeldList {
  HeldList() {
    EXPECT_EQ(state.Run("holder = Node()"), "");
    auto* holder = state.Object<tessel7::Node>("holder", state.Type(u"_p_tessel7__Node"));
    state.Attach(*holder, &movie);
    list = new tessel7::SequentialListView();
    holder->Attach(list);
    state.Lend(*list, u"lv");
    life = list->AliveFlag();
    EXPECT_EQ(state.Run("local v = Vector3Property() v.x = 40 v.y = 120 lv.Viewport = v\n"
                        "entries = VectorNotifyint() for i = 1, 20 do entries:push_back(i) end\n"
                        "function rows() local l = SequentialLayout() l.ItemSize = Vector3F(40, 40, 0) return l end\n"
                        "function generator()\n"
                        "  local g = LUASequentialGeneratorint(entries)\n"
                        "  g.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                        "    item.value = ComponentListItem() handled.value = true\n"
                        "  end)\n"
                        "  return g\n"
                        "end\n"
                        "gen, layout = generator(), rows()\n"
                        "lv:SetGenerator(gen) lv:SetLayout(layout)\n"
                        "function drop() holder = nil collectgarbage() end"),
              "");
  }
  // Frames below call the engine directly, as no host does: what waits goes before the movie.
  ~HeldList() { ostrim::DeferredDelete::Flush(); }

  // One update of the list view, while it lives.
  void Frame() {
    if (!*life) return;
    tessel7::UpdateContext context;
    context.BeginPass();
    list->Update(context);
  }

  ModuleState state;
  tessel7::Movie movie;
  tessel7::SequentialListView* list = nullptr;
  ostrim::LifeRef life;
};

TEST(HeldListHandlers, AHandlerOfTheListsOwnWorkMayCollectItsHolder) {
  const struct {
    const char* what;
    int framesBefore;  // the items are there after one
    const char* handler;
    const char* work;  // a script's call, or null for a frame
  } cases[] = {
      {"onUpdateLayout, during the list's update", 0, "layout.onUpdateLayout:connect(drop)", nullptr},
      {"ItemCreated, during the list's update", 0, "gen.ItemCreated:connect(drop)", nullptr},
      {"onUpdateLayout, while the layout is forced", 0, "layout.onUpdateLayout:connect(drop)", "lv:ForceLayout()"},
      {"ItemDestroyed, while the layout is replaced", 1, "gen.ItemDestroyed:connect(drop)", "lv:SetLayout(rows())"},
      {"ItemDestroyed, while the generator is replaced", 1, "gen.ItemDestroyed:connect(drop)",
       "lv:SetGenerator(generator())"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeldList held;
    for (int frame = 0; frame < c.framesBefore; ++frame) held.Frame();
    ASSERT_TRUE(*held.life);
    ASSERT_EQ(held.state.Run(c.handler), "");
    if (c.work != nullptr)
      ASSERT_EQ(held.state.Run(c.work), "");
    else
      held.Frame();
    EXPECT_FALSE(*held.life) << "the list view went with its holder";
    EXPECT_EQ(held.state.Run("assert(not pcall(lv.HasLayout, lv))"), "");
    ostrim::DeferredDelete::Flush();
    EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 0u);
  }
}

}  // namespace
