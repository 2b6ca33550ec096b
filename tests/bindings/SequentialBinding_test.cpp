// Tests of the script classes of sequential generators: a script-driven generator whose items,
// headers, sizes and groups are answered by Lua handlers (the answers read by truth, the last
// handler counting), the items scripts make and hand over, and the library generators' header
// component forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/ListTestDoubles.h"
#include "ModuleState.h"
#include "support/CapturedTrace.h"
#include "tessel7/lists/LUASequentialGenerator.h"
#include "tessel7/scene/Library.h"

namespace {

using bindingtest::ModuleState;
using namespace listtest;
using Scripted = tessel7::LUASequentialGenerator<int>;

// A script-driven generator over the entries 10, 20, ... 60, made by the script as "g" and bound to
// a stand-in list.
struct ScriptedList : ::testing::Test {
  // Fatal assertions cannot be used in a constructor, so a failed script or lookup leaves
  // generator null and the steps that need it are skipped. The entries stay a script global, like
  // the generator made over them.
  ScriptedList() {
    EXPECT_EQ(state.Run("entries = VectorNotifyint()\n"
                        "for i = 1, 6 do entries:push_back(i * 10) end\n"
                        "g = LUASequentialGeneratorint(entries)\n"),
              "");
    generator = state.Object<Scripted>("g", state.Type(u"_p_tessel7__LUASequentialGeneratorTint_t"));
    if (generator) generator->Initialize(&host, &platform, &library);
  }
  // The body runs before the members are destroyed, so the generator is finalized while the host,
  // platform and library it was given still exist.
  ~ScriptedList() override {
    if (generator) generator->Finalize();
  }

  // Starts the script's generator `name` at entry 0 and grows its run by `moves` records; "h"
  // marks the headers.
  std::string Grow(const char* name, int moves) {
    // A failed lookup returns a text that matches no expected record list, so the caller's
    // comparison fails with a readable reason.
    Scripted* g = state.Object<Scripted>(name, state.Type(u"_p_tessel7__LUASequentialGeneratorTint_t"));
    if (!g) return "no generator";
    g->SetStartIndex(0);
    // Setting the start index already gives one record and each move adds one at the tail, so
    // three moves give four records, headers included.
    for (int i = 0; i < moves; ++i) g->MoveNextTail();
    std::string records;
    // A header carries the collection index of the item it stands before: "h0 0 h1 1" is the
    // header of entry 0, entry 0, the header of entry 1, entry 1.
    for (int i = 0; i < g->GetRealizedItemCount(); ++i)
      records += (i ? " " : "") + std::string(g->IsRealizedItemAHeader(i) ? "h" : "") +
                 std::to_string(g->RealizedIndexToCollectionIndex(i));
    g->Reset();
    return records;
  }

  // Declared first and so destroyed last: the script's generators live in this state and outlast
  // the host, platform and library below, which is why the destructor has to finalize the
  // generator by hand.
  ModuleState state;
  t7test::CapturedTrace trace;
  StandInHost host;
  StandInPlatform platform;
  tessel7::Library library;
  // Borrowed from the script's global "g", which has to keep its object for as long as the test
  // uses this pointer.
  Scripted* generator = nullptr;
};

// An item is made when it is first asked for, not when its record is realized. The nil answer for
// entry 0 is not remembered either: once a handler is connected, the same index gives an item.
TEST_F(ScriptedList, ItemsComeFromTheCreateHandler) {
  ASSERT_NE(generator, nullptr);
  // Index 1 is asked for before index 0, so ItemCreated reports 20 and then 10, the entries'
  // values in the order of creation. The handler fills the item slot and sets the handled flag;
  // the library call gives an item even for a name that matches no library.
  EXPECT_EQ(state.Run("g:SetStartIndex(0) g:MoveNextTail()\n"
                      "assert(g:GetItem(0) == nil, 'no handler, no item')\n"
                      "created = {}\n"
                      "g.ItemCreated:connect(function(entry, item) created[#created + 1] = entry end)\n"
                      "g.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                      "  item:set(g:CreateComponentFromLibrary(nil, 'no such library', 1)) handled:set(true)\n"
                      "end)\n"
                      "assert(g:GetItem(1) ~= nil and g:GetItem(0) ~= nil)\n"
                      "assert(created[1] == 20 and created[2] == 10, tostring(created[1]))\n"
                      "assert(g:GetDataByRealizedIndex(1) == 20 and g:GetRealizedItemCount() == 2)"),
            "");
  // Both items hang under the host's node, put there by the generator, as the script attaches
  // nothing itself.
  EXPECT_EQ(host.node.GetChildren().size(), 2u);
  EXPECT_EQ(generator->GetItem(1)->GetParent(), &host.node);
}

TEST_F(ScriptedList, ItemsTheScriptMadeAreTakenOverOnceAndOutliveItsObjects) {
  // The handler is a named global because disconnecting it later needs the same function value.
  // After the two GetItem calls the script keeps no reference to the items, so the full
  // collections finalize its script objects; the items survive only if ownership passed to the
  // generator on assignment.
  EXPECT_EQ(state.Run("function make(entry, item, handled)\n"
                      "  item.value = ComponentListItem() handled.value = true\n"
                      "end\n"
                      "g.ExtendInternalCreateNode:connect(make)\n"
                      "g:SetStartIndex(0) g:MoveNextTail()\n"
                      "g:GetItem(0) g:GetItem(1)\n"
                      "collectgarbage('collect') collectgarbage('collect')"),
            "");
  ASSERT_EQ(host.node.GetChildren().size(), 2u);
  EXPECT_EQ(generator->GetItem(1)->GetParent(), &host.node) << "still the generator's after the collection";
  // Calling a method on the item shows that the object itself is alive, not just that its pointer
  // is still listed.
  EXPECT_FALSE(generator->GetItem(1)->GetSelected());

  // An item that already has a parent is refused.
  EXPECT_EQ(state.Run("g.ExtendInternalCreateNode:disconnect(make)\n"
                      "kept = g:GetItem(0)\n"
                      "g.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                      "  item:set(kept) handled:set(true)\n"
                      "end)\n"
                      "g:MoveNextTail()\n"
                      "assert(g:GetItem(2) == nil)"),
            "");
  // The refused item is entry 0's, already a child of the host, so the refusal leaves it where it
  // is and the child count below stays at two.
  EXPECT_TRUE(trace.Contains("already has a parent"));
  EXPECT_EQ(host.node.GetChildren().size(), 2u);
}

// An item handed over without the handled flag is not used, and the script no longer owns it: the
// generator lets it go rather than nobody.
TEST_F(ScriptedList, AnItemHandedOverButNotMarkedHandledGoes) {
  // The made table keeps the script values reachable, so the garbage collector cannot be what ends
  // the items. A script value whose item is gone raises an error on a method call, and pcall turns
  // that into false. The count is tested as at least one, because the handler may be asked more
  // than once for the same item.
  EXPECT_EQ(state.Run("made = {}\n"
                      "g.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                      "  made[#made + 1] = ComponentListItem() item.value = made[#made]\n"
                      "end)\n"
                      "g:SetStartIndex(0) g:MoveNextTail()\n"
                      "assert(g:GetItem(0) == nil and #made >= 1)\n"
                      "for _, item in ipairs(made) do\n"
                      "  local alive = pcall(item.GetSelected, item)\n"
                      "  assert(not alive, 'an item nobody owns is still alive')\n"
                      "end"),
            "");
  EXPECT_TRUE(host.node.GetChildren().empty());
}

// An item handed over and then replaced by another is nobody's: it goes, unless something holds it.
TEST_F(ScriptedList, AnItemHandedOverAndThenReplacedGoesUnlessHeld) {
  // In each case the handlers make exactly two items for every item asked for, the first to be
  // replaced and the second to be used. Writing the same item twice over must not count as a
  // replacement, and a replacement by a later handler counts like one within the same handler. In
  // the last case the Group is the first item's parent, which is what keeps it alive.
  const struct {
    const char* name;
    const char* handlers;  // each item's handlers hand over one item the script made and then another
    bool firstStays;
  } cases[] = {
      {"written twice, the first time twice over",
       "h.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
       "  local first = make() item.value = first item.value = first\n"
       "  item.value = make() handled.value = true\n"
       "end)\n",
       false},
      {"by two handlers", "h.ExtendInternalCreateNode:connect(function(entry, item) item.value = make() end)\n"
                          "h.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                          "  item.value = make() handled.value = true\n"
                          "end)\n",
       false},
      {"attached before it is replaced", "holder = Group()\n"
                                         "h.ExtendInternalCreateNode:connect(function(entry, item, handled)\n"
                                         "  item.value = make() holder:Attach(made[#made])\n"
                                         "  item.value = make() handled.value = true\n"
                                         "end)\n",
       true},
  };
  for (const auto& c : cases) {
    // Every case gets a new generator and an empty made table. make records each item before
    // returning it, so the script can test the items later even when the generator has let them
    // go.
    ASSERT_EQ(state.Run(std::string("h = LUASequentialGeneratorint(entries) made = {}\n"
                                    "function make() made[#made + 1] = ComponentListItem() return made[#made] end\n") +
                        c.handlers),
              "")
        << c.name;
    Scripted* h = state.Object<Scripted>("h", state.Type(u"_p_tessel7__LUASequentialGeneratorTint_t"));
    ASSERT_NE(h, nullptr);
    // The fixture initializes only "g", so this generator needs its own call before items are
    // asked for, and its own Finalize at the end.
    h->Initialize(&host, &platform, &library);
    h->SetStartIndex(0);
    h->MoveNextTail();
    // Items are made in pairs, so odd places in made hold the replaced ones and even places the
    // used ones: with two records, made[1] and made[3] are the first items, made[2] and made[4]
    // the last. The expected fate of the first is pasted into the script as the word true or
    // false.
    EXPECT_EQ(state.Run(std::string("local used = h:GetRealizedItemCount() for i = 0, used - 1 do h:GetItem(i) end\n"
                                    "assert(used > 0 and #made == 2 * used)\n"
                                    "for i = 1, #made, 2 do\n"
                                    "  assert(pcall(made[i].GetSelected, made[i]) == ") +
                        (c.firstStays ? "true" : "false") +
                        ", 'the first')\n"
                        "  assert(pcall(made[i + 1].GetSelected, made[i + 1]), 'the last one is used')\n"
                        "end"),
              "")
        << c.name;
    // The generator is reset and finalized while h still points at a live object; the script then
    // drops it and collects, so nothing of this case reaches the next.
    h->Reset();
    h->Finalize();
    EXPECT_EQ(state.Run("h = nil holder = nil made = nil collectgarbage('collect')"), "");
  }
}

// Headers need both a true answer from ExtendCanCreateHeaders and at least one group handler. Once
// both are there, the first entry gets a header whatever the group handler says, and a later entry
// gets one when the handler answers true for the pair made of its predecessor and itself.
TEST_F(ScriptedList, HeadersFollowTheHandlersAnswers) {
  // Answers follow Lua's truth: 0 is true, while nil, false and no return value are false.
  // Neighbours differ by 10, so "b - a == 20" holds for no pair and only entry 0 has a header. "a
  // == 20" holds for the pair 20 and 30, which puts a header before entry 2. With two group
  // handlers the later answer decides, as the last two rows show by swapping them.
  const struct {
    const char* headers;  // the body of the ExtendCanCreateHeaders handler, null for none
    std::vector<const char*> groups;
    const char* records;
  } cases[] = {
      {"return true", {}, "0 1 2 3"},
      {"return true", {"return true"}, "h0 0 h1 1"},
      {"", {"return true"}, "0 1 2 3"},
      {nullptr, {"return true"}, "0 1 2 3"},
      {"return 0", {"return true"}, "h0 0 h1 1"},
      {"return true", {"return false"}, "h0 0 1 2"},
      {"return true", {"return nil"}, "h0 0 1 2"},
      {"return true", {"return 0"}, "h0 0 h1 1"},
      {"return true", {"return b - a == 20"}, "h0 0 1 2"},
      {"return true", {"return a == 20"}, "h0 0 1 h2"},
      {"return true", {"return false", "return true"}, "h0 0 h1 1"},
      {"return true", {"return true", "return false"}, "h0 0 1 2"},
  };
  for (const auto& c : cases) {
    // This generator is not initialized with a host: Grow reads records only and asks for no
    // items.
    std::string script = "h = LUASequentialGeneratorint(entries)\n";
    // A null body connects nothing, while an empty body connects a handler that returns nothing;
    // the table expects no headers from either.
    if (c.headers) script += std::string("h.ExtendCanCreateHeaders:connect(function() ") + c.headers + " end)\n";
    // The handlers are connected in table order, which matters because the last one's answer is
    // the one that counts.
    for (const char* group : c.groups)
      script += std::string("h.GroupFunction:connect(function(a, b) ") + group + " end)\n";
    ASSERT_EQ(state.Run(script), "");
    EXPECT_EQ(Grow("h", 3), c.records) << (c.headers ? c.headers : "no handler") << " / "
                                  << (c.groups.empty() ? "none" : c.groups.back());
  }
}

// The handler only looks: it writes neither the size holder nor the handled flag, so the
// generator's own answer has to stand.
TEST_F(ScriptedList, SizeHandlersSeeTheDefaultsAndMayLeaveThem) {
  EXPECT_EQ(state.Run("g.ExtendInternalGetItemSize:connect(function(viewport, item, header, index, size, handled)\n"
                      "  seen = string.format('%g %g %g %d', viewport.y, item.y, header.y, index)\n"
                      "end)\n"
                      "g:SetStartIndex(2)"),
            "");
  // The start index is 2, yet the handler sees index 0, so what it is given is the place among the
  // realized records and not in the collection. The three vectors arrive as viewport, item and
  // header, giving the heights 320, 40 and 20.
  const Vector3F size =
      generator->GetRealizedItemSize(0, Vector3F(240, 320, 0), Vector3F(240, 40, 0),
                                     Vector3F(240, 20, 0));
  // The item's default height, not the header's 20, since the record at realized index 0 is no
  // header here.
  EXPECT_EQ(size.y, 40);
  EXPECT_EQ(state.Run("assert(seen == '320 40 20 0', seen)"), "");
}

// The header component's third argument may be a number or a string, and each form has to find its
// own overload. Clearing the collection must also empty the realized run, or records would remain
// for entries that can no longer be read.
TEST(SequentialBinding, LibraryGeneratorsBindTheirHeaderComponentByIdOrName) {
  ModuleState state;
  // The entries are Lua tables kept in a C++ collection, so reading name back shows that the same
  // kind of value comes out as went in. Collection compares equal to the script's own entries
  // variable while it is set and is nil once cleared.
  EXPECT_EQ(state.Run("local entries = VectorNotifyLuaObject()\n"
                      "entries:push_back({name = 'one'})\n"
                      "local g = SequentialLibraryGeneratorLuaObject(entries, nil, 'lib', 1)\n"
                      "g:SetHeaderComponent(nil, 'lib', 2)\n"
                      "g:SetHeaderComponent(nil, 'lib', 'header')\n"
                      "g:SetStartIndex(0)\n"
                      "assert(g:GetDataByRealizedIndex(0).name == 'one')\n"
                      "assert(g.Collection == entries and g:GetRealizedItemCount() == 1)\n"
                      "g:SetCollectionSwig(nil)\n"
                      "assert(g:GetRealizedItemCount() == 0 and g.Collection == nil)\n"
                      "local n = SequentialLibraryGeneratorint(VectorNotifyint(), nil, 'lib', 1)\n"
                      "assert(n.RecycleHeaders == false) n.RecycleHeaders = true assert(n:GetRecycleHeaders())"),
            "");
  // With the id or name left out no overload fits, so the error names the bound function and not
  // an argument position.
  EXPECT_NE(state.Run("SequentialLibraryGeneratorint(VectorNotifyint(), nil, 'lib', 1):SetHeaderComponent(nil, 'lib')")
                .find("test:1: No matching function for overloaded 'SequentialLibraryGeneratorint_SetHeaderComponent'"),
            std::string::npos);
}

}  // namespace
