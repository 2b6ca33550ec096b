// Tests of the script classes of list items, collections, generators, layouts and item hosts:
// items made by scripts and their read-only selection, collections shared by scripts and
// generators through their counts, entries handed out as copies without members, out-of-range
// calls, the interfaces of generators, layouts and hosts as scripts reach them, and a layout a
// script bound to a generator and a list that go before it, or that goes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lists/ListTestDoubles.h"
#include "lists/StandInLayout.h"
#include "ModuleState.h"
#include "support/CapturedTrace.h"
#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/LibraryGenerator.h"
#include "tessel7/lists/VectorNotify.h"
#include "tessel7/script/LuaObjectRef.h"

namespace {

using bindingtest::ModuleState;
using Bstrlib::BString;
using tessel7::ComponentListItem;

// Scripts can read the selection and listen for it, but the change itself has to come from C++.
TEST(ListBinding, ItemsMadeByScriptsAnnounceTheirSelection) {
  ModuleState state;
  // The item and the handler's result are globals, so that the C++ code and the later chunks can
  // reach them.
  ASSERT_EQ(state.Run("item = ComponentListItem()\n"
                      "assert(swig_type(item) == 'tessel7::ComponentListItem *')\n"
                      "assert(item:TypeOf('Component') and item.Selected == false and not item:GetSelected())\n"
                      "item.OnSelected:connect(function(i) seen = i.Selected end)\n"
                      "assert(item:GetOnDeselected().count == 0)"),
            "");
  auto* item = state.Object<ComponentListItem>("item", state.Type(u"_p_tessel7__ComponentListItem"));
  ASSERT_NE(item, nullptr);
  // The handler stores what it reads from the item, not a constant. Finding true in seen therefore
  // shows that the flag was already set when the event fired; an event sent before the change
  // would have left false there.
  item->SetSelected(true);
  EXPECT_EQ(state.Run("assert(seen == true and item.Selected)"), "");
  // Both writes must raise an error that names the attribute, so find has to return a position and
  // not npos.
  EXPECT_NE(state.Run("item.Selected = false").find("Selected"), std::string::npos);
  EXPECT_NE(state.Run("item.OnSelected = nil").find("OnSelected"), std::string::npos);
  // This drops the script's hold on the item, so the C++ pointer must not be used after it.
  EXPECT_EQ(state.Run("item = nil collectgarbage() collectgarbage()"), "");
}

TEST(ListBinding, ACollectionLivesWhileAScriptObjectOrAGeneratorHoldsIt) {
  ModuleState state;
  // The handler notes the index and the number of items added. The push into the empty collection
  // gives 0,1 and the insert at the front gives 0,1 again. Reading the generator's collection
  // twice gives two script objects for the same collection, which is why c1 and c2 are not
  // rawequal.
  ASSERT_EQ(state.Run("v = VectorNotifyint()\n"
                      "added = {}\n"
                      "v.ItemsAdded:connect(function(i, n) added[#added + 1] = i .. ',' .. n end)\n"
                      "v:push_back(3) v:insert(0, 5)\n"
                      "assert(v:GetCount() == 2 and table.concat(added, ' ') == '0,1 0,1')\n"
                      "assert(swig_type(v:GetItem(0)) == 'int *')\n"
                      "g = LibraryGeneratorint(v, nil, 'main', 4)\n"
                      "assert(g:GetCount() == 2 and g.SelectedIndex == -1)\n"
                      "c1, c2 = g.Collection, g:GetCollectionSwig()\n"
                      "assert(swig_type(c1) == 'ICollection<int > *' and not rawequal(c1, c2))\n"
                      "assert(c1:GetCount() == 2)"),
            "");
  auto* collection = state.Object<VectorNotify<int>>("v", state.Type(u"_p_VectorNotifyTint_t"));
  ASSERT_NE(collection, nullptr);
  // The four references are those of v, the generator, c1 and c2.
  EXPECT_EQ(collection->RefCount(), 4);
  EXPECT_EQ(state.Run("v, c1, c2 = nil, nil, nil for i = 1, 3 do collectgarbage() end"), "");
  EXPECT_EQ(collection->RefCount(), 1) << "the generator's";
  // The generator still counts 2 after the script let go of v. Giving it an empty collection
  // brings the count to 0 and releases the last reference counted above, so the C++ pointer must
  // not be read from here on.
  EXPECT_EQ(state.Run("assert(g:GetCount() == 2)\n"
                      "local w = VectorNotifyint()\n"
                      "g.Collection = w\n"
                      "assert(g:GetCount() == 0)\n"
                      "g = nil collectgarbage() collectgarbage()"),
            "");
}

TEST(ListBinding, CollectionCallsOutOfRangeTraceAndChangeNothing) {
  ModuleState state;
  // The trace is captured from before the chunk runs, as the messages are written during its
  // calls.
  t7test::CapturedTrace trace;
  // A number and a nil are both accepted as strings, which makes the count 2. The remove and the
  // insert that follow must leave it there. GetItem out of range still returns an object of the
  // entry type, not nil, so the type check holds for index 9 too.
  EXPECT_EQ(state.Run("local s = VectorNotifystring()\n"
                      "s:push_back(12) s:push_back(nil)\n"
                      "s:remove(5) s:insert(-1, 'x')\n"
                      "assert(s:GetCount() == 2 and swig_type(s:GetItem(9)) == 'string *')\n"
                      "local o = VectorNotifyLuaObject()\n"
                      "o:pop_back() o:push_back({})\n"
                      "assert(o:GetCount() == 1 and swig_type(o:GetItem(0)) == 'LuaObjectRef *')"),
            "");
  EXPECT_TRUE(trace.Contains("VectorNotify::remove: index 5 out of range (count 2)"));
  // The insert came after the failed remove, so count 2 in this message also shows that the remove
  // took nothing away.
  EXPECT_TRUE(trace.Contains("VectorNotify::insert: index -1 out of range (count 2)"));
  EXPECT_TRUE(trace.Contains("VectorNotify::GetItem: index 9 out of range (count 2)"));
  EXPECT_TRUE(trace.Contains("VectorNotify::pop_back: empty"));
}

// What a script gets from a collection is a copy of the entry that it owns: the collection's storage
// moves as it grows, its entries go or change places, a generator lets go of its collection, and
// the script's object still holds what it was given, which engine calls read (a window handle's text).
TEST(ListBinding, EntriesHandedToScriptsAreCopiesThatKeepTheirValue) {
  // The checks capture nothing, so they convert to the plain function pointer kept in the cases.
  // Each casts the untyped entry to the element type of its collection, and a case that pairs a
  // check with another type would read the wrong kind of object.
  const auto isInt = [](lua_State*, void* entry) { return *static_cast<int*>(entry) == 5; };
  const auto isString = [](lua_State*, void* entry) { return *static_cast<BString*>(entry) == BString(u"5"); };
  // The entry's value and the global t are pushed, compared by identity and popped again, which
  // leaves the stack as it was. The test for a table matters because two nils would also compare
  // equal and hide a lost reference.
  const auto isTable = [](lua_State* L, void* entry) {
    static_cast<ostrim::LuaObjectRef*>(entry)->Push(L);
    lua_getglobal(L, "t");
    const bool same = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
  };
  // Each script takes the entry and then disturbs its source. In the first, the 5 is removed, a 9
  // takes index 0 and a hundred more entries follow, so a pointer into the storage would find 9 or
  // memory already given up, while a copy still holds 5. The last script replaces the generator's
  // collection and collects the old one. The variables are globals because later code reads them.
  const struct {
    const char* script;  // leaves the copy in `e`
    // The type name that swig_type must report for the copy.
    const char* display;
    // Gets the state as well as the entry, since the table check has to work on the Lua stack.
    bool (*holds)(lua_State*, void*);
  } cases[] = {
      {"v = VectorNotifyint() v:push_back(5) e = v:GetItem(0)\n"
       "v:remove(0) v:insert(0, 9) for i = 1, 100 do v:push_back(i) end",
       "int *", isInt},
      {"v = VectorNotifystring() v:push_back('5') e = v:GetItem(0)\n"
       "v:pop_back() for i = 1, 100 do v:push_back(string.rep('z', 100)) end\n"
       "CListViewScrollPhysics(e)",
       "string *", isString},
      {"t = {} v = VectorNotifyLuaObject() v:push_back(t) e = v:GetItem(0)\n"
       "v:remove(0) for i = 1, 100 do v:push_back({}) end",
       "LuaObjectRef *", isTable},
      {"v = VectorNotifyint() v:push_back(5) g = LibraryGeneratorint(v, nil, 'main', 1) e = g:GetData(0)\n"
       "v:insert(0, 9) for i = 1, 100 do v:push_back(i) end",
       "int *", isInt},
      {"v = VectorNotifystring() v:push_back('5') g = LibraryGeneratorstring(v, nil, 'main', 1) e = g:GetData(0)\n"
       "g.Collection = VectorNotifystring() v = nil collectgarbage() collectgarbage()\n"
       "CListViewScrollPhysics(e)",
       "string *", isString},
  };
  // A new state for each case keeps the globals of one script from holding objects alive in the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ModuleState state;
    ASSERT_EQ(state.Run(c.script), "");
    // The cases differ in entry type, so the pointer is taken untyped and the case's own check
    // does the cast.
    auto* entry = state.Object<void>("e", nullptr);
    ASSERT_NE(entry, nullptr);
    // The value must be checked before the next chunk, which clears e and lets the collector take
    // the copy with it.
    EXPECT_TRUE(c.holds(state.L, entry));
    EXPECT_EQ(state.Run(std::string("assert(swig_type(e) == '") + c.display + "')\n" +
                        "assert(not pcall(function() return e.value end), 'no members')\n"
                        "e, v, g = nil, nil, nil collectgarbage() collectgarbage()"),
              "");
  }
}

// A list of script objects holds an entry's copy as it holds any object the script made: the item
// reads nil once the copy has gone with its handle, never what the copy was.
TEST(ListBinding, AnEntryKeptInAListOfObjectsGoesWithItsCopy) {
  ModuleState state;
  // The push is done inside a function so that no local of the chunk keeps the handle once it
  // returns. The collection v is still alive and still holds '7', so the nil shows that the list's
  // item depends on the handle and not on the collection. The slot itself stays, hence the size of
  // 1.
  EXPECT_EQ(state.Run("kept = Node():GetLuaNodes()\n"
                      "local v = VectorNotifystring() v:push_back('7')\n"
                      "local function keep() kept:push_back(v:GetItem(0)) end\n"
                      "keep()\n"
                      "assert(swig_type(kept[0]) == 'string *')\n"
                      "collectgarbage() collectgarbage()\n"
                      "assert(kept[0] == nil and kept:size() == 1)"),
            "");
}

TEST(ListBinding, GeneratorsAsScriptsReachThem) {
  ModuleState state;
  t7test::CapturedTrace trace;
  // The delay is kept as a whole number, so 250.7 reads back as 250. GetItem gives nil because no
  // item has been realized, while GetData needs just the collection and works at once. Arguments
  // are counted from the receiver: g is 1, the index 2 and the table 3, which is the one refused.
  // Asking for the index of an item that was not realized raises an error instead of returning -1.
  EXPECT_EQ(state.Run("local v = VectorNotifystring()\n"
                      "v:push_back('a') v:push_back('b')\n"
                      "local g = LibraryGeneratorstring(v, nil, 'main', 1)\n"
                      "assert(g.MaximumItemsPendingCleanup == 10 and g.CleanupIdleDelay == 1000)\n"
                      "g.ForceImmediateCleanup = true g.CleanupIdleDelay = 250.7\n"
                      "assert(g:GetForceImmediateCleanup() and g:GetCleanupIdleDelay() == 250)\n"
                      "g.SelectedIndex = 1\n"
                      "assert(g:GetSelectedIndex() == 1)\n"
                      "assert(g:GetItem(0) == nil and g.RecycleItems == false)\n"
                      "local ok, message = pcall(g.RealizeItem, g, 0, {})\n"
                      "assert(not ok and message:find('Invalid argument 3'), message)\n"
                      "local ok, message = pcall(g.GetIndexForItem, g, ComponentListItem())\n"
                      "assert(not ok and message:find('no realized item'), message)\n"
                      "local ok, message = pcall(function() g.ItemCreated = nil end)\n"
                      "assert(not ok and message:find('ItemCreated'), message)\n"
                      "assert(g.ItemCreated.count == 0 and g:GetSelectedIndexChanged().count == 0)\n"
                      "assert(swig_type(g:GetData(0)) == 'string *')\n"
                      "g:SetHeadItemComponent(nil, 'main', 2)"),
            "");
}

TEST(ListBinding, LayoutsAndHostsThroughTheirInterfaces) {
  ModuleState state;
  listtest::StandInLayout layout;
  listtest::StandInHost host;
  // The casts give the address of the interface part, which must agree with the interface type the
  // object is lent under, since in a class with several bases that part need not lie at the start
  // of the object.
  state.Lend(state.Type(u"_p_tessel7__IListLayout"), static_cast<tessel7::IListLayout*>(&layout), u"layout");
  state.Lend(state.Type(u"_p_tessel7__IItemHost"), static_cast<tessel7::IItemHost*>(&host), u"host");
  // JumpToIndex takes one argument or three after the receiver, so the call with two fails. The
  // momentum threshold is rounded down, not towards zero: 2.9 becomes 2 and -0.5 becomes -1, where
  // cutting off the fraction would give 0. The point query is made before and after Initialize,
  // and finds an item just when a generator with two entries is bound. Finalize ends the binding
  // while the generator, a local of the chunk, is still there.
  EXPECT_EQ(state.Run("layout:JumpToIndex(3)\n"
                      "assert(layout:GetScrollOffset().y == 120)\n"
                      "layout:JumpToIndex(4, 2, 0)\n"
                      "local offset = layout:GetScrollOffset()\n"
                      "offset.y = 0\n"
                      "assert(layout:GetScrollOffset().y == 161, 'a copy of the offset')\n"
                      "local ok, message = pcall(layout.JumpToIndex, layout, 1, 2)\n"
                      "assert(not ok and message:find(\"No matching function for overloaded 'ILayout_JumpToIndex'\"))\n"
                      "layout.LowMomentumThreshold = 2.9\n"
                      "assert(layout.LowMomentumThreshold == 2)\n"
                      "layout:SetLowMomentumThreshold(-0.5)\n"
                      "assert(layout:GetLowMomentumThreshold() == -1)\n"
                      "assert(layout.onUpdateLayout.count == 0 and not pcall(function() layout.onUpdateLayout = nil end))\n"
                      "assert(swig_type(host:GetHostObject()) == 'tessel7::Asset *')\n"
                      "local viewport = host:GetViewport()\n"
                      "assert(viewport.x == 240 and viewport.y == 320)\n"
                      "host:HostItem(nil)\n"
                      "local v = VectorNotifyint()\n"
                      "v:push_back(1) v:push_back(2)\n"
                      "local g = LibraryGeneratorint(v, nil, 'main', 1)\n"
                      "assert(layout:GetIndexAtPoint(10.5, -20.25) == -1)\n"
                      "layout:ResetScrolling()\n"
                      "layout:Initialize(g, host)\n"
                      "assert(layout:IsInitialized() and layout:GetItemCount() == 2)\n"
                      "assert(layout:GetIndexAtPoint(10.5, -60.25) == 1)\n"
                      "layout:Finalize()"),
            "");
}

// A script may bind a layout of its own to a generator and a list that the layout does not belong
// to, and let go of any of them: a layout whose generator was collected reads as bound to nothing,
// one whose list went has no host, and a layout collected while bound leaves its generator's
// events, so the changes the generator passes on later reach nobody.
TEST(ListBinding, ALayoutAScriptBoundOutlivesItsGeneratorAndHostAndMayGoFirst) {
  ModuleState state;
  listtest::StandInHost host;
  // This host is on the heap so that the test can destroy it halfway through, while the layouts
  // bound to it live on.
  auto list = std::make_unique<listtest::StandInHost>();
  state.Lend(state.Type(u"_p_tessel7__IItemHost"), static_cast<tessel7::IItemHost*>(&host), u"host");
  state.Lend(state.Type(u"_p_tessel7__IItemHost"), static_cast<tessel7::IItemHost*>(list.get()), u"list");
  // The generators are locals and the layouts globals. When the chunk ends nothing in the script
  // refers to the generators any more, so the next chunk can collect them while the layouts
  // remain.
  EXPECT_EQ(state.Run("v = VectorNotifyint()\n"
                      "v:push_back(1) v:push_back(2)\n"
                      "tile, sequential = TileLayout(), SequentialLayout()\n"
                      "local g = LibraryGeneratorint(v, nil, 'main', 1)\n"
                      "local s = SequentialLibraryGeneratorint(v, nil, 'main', 1)\n"
                      "tile:Initialize(g, list)\n"
                      "sequential:Initialize(s, list)\n"
                      "assert(tile:GetItemCount() == 2 and sequential:GetItemCount() == 2)"),
            "");
  list.reset();  // the list goes, as one in a component a script collected does
  // The first collection takes the two generators, and every call in the loop then has to work on
  // a layout that has neither generator nor host. The second half binds the layouts to new
  // generators and the live host and drops them without Finalize, so their destruction has to undo
  // the event connections. The push and the remove then make the generators pass on changes, which
  // would reach destroyed layouts if a connection were left. Two entries plus one minus one leaves
  // the final count of 2.
  EXPECT_EQ(state.Run("collectgarbage() collectgarbage()\n"
                      "assert(tile:GetIndexAtPoint(10, -10) == -1 and sequential:GetRealizedIndexAtPoint(0, -10) == -1)\n"
                      "for _, layout in ipairs({tile, sequential}) do\n"
                      "  assert(layout:GetItemCount() == 0, 'the generator has gone')\n"
                      "  layout:SetScrollOffset(Vector3F(0, 5, 0))\n"
                      "  assert(layout:GetMaxScrollOffset().y == 0, 'the list has gone')\n"
                      "  layout:JumpToIndex(1)\n"
                      "  layout:Finalize()\n"
                      "end\n"
                      "g = LibraryGeneratorint(v, nil, 'main', 1)\n"
                      "s = SequentialLibraryGeneratorint(v, nil, 'main', 1)\n"
                      "tile:Initialize(g, host)\n"
                      "sequential:Initialize(s, host)\n"
                      "tile, sequential = nil, nil\n"
                      "collectgarbage() collectgarbage()\n"
                      "v:push_back(3)\n"
                      "v:remove(0)\n"
                      "assert(g:GetCount() == 2 and s:GetCount() == 2)"),
            "");
}

}  // namespace
