// Tests of scripts that delete, detach or replace what the engine is working on, from the handlers
// its own work fires, played through whole frames: a node deleting itself (or its siblings, its
// parent) from its onUpdate, its onLoad or the completion function of an animation; items a script
// kept from ItemCreated after their generator went; a script-made selection node a tile layout
// draws, collected; a camera collected after the nodes it drew moved away; a focused object
// collected; an onDetached handler attaching its node again; scene nodes detached and left out of
// the tree; the names of nodes gone before an unload handler, as the movie goes; chains of nodes
// deeper than the engine walks. The frames go on with what is still alive.
#include <gtest/gtest.h>

#include <string>

#include "luart/limits.h"
#include "support/CapturedTrace.h"
#include "support/ScenePlayer.h"
#include "support/SceneWriter.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/SceneArena.h"

namespace {

using t7test::CapturedTrace;
using t7test::SceneWriter;

// A group of three sprites, and a list view of the "row" component (a sprite), 200 x 160 pixels.
SceneWriter Scene() {
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  movie.Property(u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& character =
      movie.Add(u"LibraryManager").Add(u"Library").Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  character.Property(u"LibraryID").Int(u"Value", 1);
  character.Property(u"Name").String(u"Value", u"row");
  character.Add(u"Object").String(u"Type", u"MovieClip").Add(u"Children").ShownObject(u"GLESSprite2D", u"label");
  SceneWriter::Element& children = movie.Add(u"Scene").Add(u"Children");
  children.ShownObject(u"2D Camera", u"camera");
  SceneWriter::Element& group = children.ShownObject(u"Group", u"group").Add(u"Children");
  for (const char16_t* name : {u"a", u"b", u"c"}) group.ShownObject(u"GLESSprite2D", name);
  SceneWriter::Element& list = children.ShownObject(u"ListView", u"list");
  list.Add(u"CharacterReference").String(u"LibraryName", u"main").Int(u"Value", 1);
  list.Property(u"Viewport").Words(u"Value", {200 << 16, 160 << 16, 0});
  return writer;
}

// The globals every script starts with: the scene's group and list view, and three nodes the
// script made and attached to the group after the scene's own, each a slot of N.
constexpr char kSetUp[] =
    "local space = _root:GetNamespace()\n"
    "group, list = space:FindName('group'), space:FindName('list')\n"
    "N = {Node(), Node(), Node()} for _, n in ipairs(N) do group:Attach(n) end\n"
    "function drop(i) N[i] = nil collectgarbage() end\n"
    "function count() return group:GetLuaNodes():size() end";

// A tile layout over a generator of 30 entries of the "row" component, neither yet given to the list:
// the globals "generator" and "layout".
constexpr char kTileList[] =
    "local entries = VectorNotifyint() for i = 1, 30 do entries:push_back(i) end\n"
    "generator = LibraryGeneratorint(entries, _root:GetMovie(), 'main', 1)\n"
    "layout = TileLayout() layout:SetItemSize(200, 40, 0)\n";

TEST(ScriptedDeletion, ANodeMayDeleteItselfOrItsNeighboursFromTheHandlersOfItsUpdate) {
  const struct {
    const char* what;
    const char* script;
    int children;  // the group's children after the frames
  } cases[] = {
      {"itself from onUpdate", "N[2].onUpdate:connect(function() drop(2) end)", 5},
      {"itself from onLoad", "N[2].onLoad:connect(function() drop(2) end)", 5},
      {"itself from an animation's completion",
       "N[2].Position:Interpolate(Vector3(0, 0, 0), Vector3(9, 0, 0), 1, 0, Interpolate_Linear, function() drop(2) end)",
       5},
      {"its siblings before and after it", "N[2].onUpdate:connect(function() drop(1) drop(3) end)", 4},
      {"its parent", "local p = N[2] local c = Node() p:Attach(c) swig_disown(c)\n"
                     "c.onUpdate:connect(function() drop(2) end)", 5},
      {"a sibling detached and another attached in its place",
       "N[2].onUpdate:connect(function() if not N[4] then group:Detach(N[3]) N[4] = Node() group:Attach(N[4]) end end)",
       6},
      {"the whole group, deleted through its own script handle",
       "N[1].onUpdate:connect(function() group:Detach(N[1]) group:Detach(N[2]) group:Detach(N[3]) N = {} "
       "collectgarbage() end)", 3},
  };
  for (const auto& c : cases) {
    t7test::ScenePlayer player;
    ASSERT_TRUE(player.Load(Scene()));
    ASSERT_EQ(player.Run(kSetUp), "");
    ASSERT_EQ(player.Run(c.script), "") << c.what;
    player.Frames(4);
    EXPECT_EQ(player.Run("assert(count() == " + std::to_string(c.children) + ", count())"), "") << c.what;
  }
}

// What a script drops inside one engine call waits for the call's end to be freed; the nodes it
// made count against its memory limit meanwhile, so a handler that makes and drops nodes by the
// hundred thousand gets "not enough memory" before the queue holds more than the limit's worth, and
// the limit's charge is given back as they go.
TEST(ScriptedDeletion, NodesMadeAndDroppedInOneCallCountAgainstTheMemoryLimitWhileTheyWait) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  const size_t before = luart::MemoryInUse();
  const size_t limit = before + (size_t(8) << 20);
  luart::SetMemoryLimit(limit);
  {
    const ostrim::DeferredDelete::Scope call;  // the engine call a handler runs in
    const std::string error =
        player.Run("for i = 1, 100000 do local n = Node() if i % 1000 == 0 then collectgarbage() end end");
    EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    const size_t waiting = ostrim::DeferredDelete::Waiting();
    EXPECT_GT(waiting, 1000u);
    EXPECT_LE(waiting * sizeof(tessel7::Node), limit - before);
  }
  EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 0u);
  EXPECT_LT(luart::MemoryInUse(), limit) << "the waiting nodes' charge went with them";
  EXPECT_EQ(player.Run("local n = Node() n = nil collectgarbage()"), "") << "the script goes on";
  luart::SetMemoryLimit(luart::kDefaultMemoryLimit);
}

// The lists of script objects a script gets (a node's children) count the room of their items
// against the limit too, while they wait to be freed and as a script grows one: a handler that gets
// a long list again and again, or pushes into one for ever, gets "not enough memory" long before the
// lists hold the tens of megabytes it asks for.
TEST(ScriptedDeletion, ListsOfScriptObjectsCountTheirItemsAgainstTheMemoryLimit) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  ASSERT_EQ(player.Run("parent, kids = Node(), {} for i = 1, 4000 do kids[i] = Node() parent:Attach(kids[i]) end"), "");
  const size_t before = luart::MemoryInUse();
  const size_t limit = before + (size_t(8) << 20);
  luart::SetMemoryLimit(limit);
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"got 1,000 times (128 MB)", "for i = 1, 1000 do local v = parent:GetLuaNodes() end"},
      {"grown to a million items (32 MB)", "local v = parent:GetLuaNodes() for i = 1, 1000000 do v:push_back(nil) end"},
  };
  for (const auto& c : cases) {
    {
      const ostrim::DeferredDelete::Scope call;
      EXPECT_NE(player.Run(c.script).find("not enough memory"), std::string::npos) << c.what;
    }
    EXPECT_EQ(player.Run("collectgarbage()"), "");
    EXPECT_LT(luart::MemoryInUse(), limit) << c.what << ": the lists' charge went with them";
  }
  EXPECT_EQ(player.Run("assert(parent:GetLuaNodes():size() == 4000)"), "") << "the script goes on";
  luart::SetMemoryLimit(luart::kDefaultMemoryLimit);
}

TEST(ScriptedDeletion, ItemsKeptFromItemCreatedGoWithTheirGenerator) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  ASSERT_EQ(player.Run(kSetUp), "");
  ASSERT_EQ(player.Run(std::string(kTileList) +
                       "kept = {} generator.ItemCreated:connect(function(entry, item) kept[#kept + 1] = item end)\n"
                       "list:SetGenerator(generator) list:SetLayout(layout)"),
            "");
  player.Frames(2);
  ASSERT_EQ(player.Run("assert(#kept > 0 and kept[1]:TypeOf('ComponentListItem'))\n"
                       "list:SetGenerator(nil)"),
            "");
  player.Frames(2);
  EXPECT_EQ(player.Run("for _, item in ipairs(kept) do\n"
                       "  local ok, e = pcall(item.TypeOf, item, 'Node')\n"
                       "  assert(e == \"Invalid argument 1 to 'TypeOf' (Asset expected, got an IListItem that was deleted)\", e)\n"
                       "  assert(not pcall(function() return item.Position.x end))\n"
                       "end\n"
                       "gone = {pcall(generator.GetCount, generator)}\n"
                       "assert(gone[2]:find(\"^Invalid argument 1 to 'GetCount' %(.* that was deleted%)$\"), gone[2])"),
            "");
}

// A list's items are its generator's: a script may take one out of the list, but no node of its own
// may hold it, so collecting that node can't take the item along while the generator still has it.
TEST(ScriptedDeletion, AListItemGoesUnderNoNodeButItsList) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  ASSERT_EQ(player.Run(kSetUp), "");
  ASSERT_EQ(player.Run(std::string(kTileList) + "list:SetGenerator(generator) list:SetLayout(layout)"),
            "");
  player.Frames(2);
  ASSERT_EQ(player.Run("local item = generator:GetItem(0) assert(item:TypeOf('ComponentListItem'))\n"
                       "assert(list:Detach(item))\n"
                       "local holder = Node() assert(not holder:Attach(item)) assert(not group:Attach(item))\n"
                       "holder = nil collectgarbage()\n"
                       "assert(list:Attach(item))"),
            "");
  player.Frames(2);
  player.Pointer(513, 100, 60);
  for (int i = 0; i < 4; ++i) player.Pointer(512, 100, 60 - 10 * i);
  player.Pointer(514, 100, 20);
  player.Frames(2);
  EXPECT_EQ(player.Run("assert(generator:GetItem(0):TypeOf('ComponentListItem'))"), "");
}

TEST(ScriptedDeletion, ACollectedSelectionNodeLeavesTheTileLayout) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  ASSERT_EQ(player.Run(kSetUp), "");
  ASSERT_EQ(player.Run(std::string(kTileList) +
                       "list:SetGenerator(generator) list:SetLayout(layout)\n"
                       "layout:SetSelectionNode(Node()) generator.SelectedIndex = 1"),
            "");
  player.Frames(2);
  ASSERT_EQ(player.Run("collectgarbage()"), "");
  player.Frames(2);
  ASSERT_EQ(player.Run("assert(layout:GetSelectionNode() == nil)"), "");
  EXPECT_EQ(player.Run("generator.SelectedIndex = 2 layout:SetSelectionNode(nil)"), "");
  player.Frames(2);
  // The list view cannot be drawn inside itself.
  EXPECT_EQ(player.Run("layout:SetSelectionNode(list)\n"
                       "assert(layout:GetSelectionNode() == nil and list:GetParent() ~= nil)"),
            "");
  player.Frames(2);
}

TEST(ScriptedDeletion, ACameraCollectedAfterItsNodesMovedAwayLeavesThemWithoutOne) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  ASSERT_EQ(player.Run(kSetUp), "");
  // "lv", for the name index takes "list" away while the list view is detached.
  ASSERT_EQ(player.Run("lv = list cam = GLESOrthographicCamera() _root:Attach(cam)\n"
                       "_root:Detach(lv) cam:Attach(lv)"),
            "");
  player.Frames(2);
  // No frame in between: the list view still names the camera that drew it last.
  ASSERT_EQ(player.Run("cam:Detach(lv) _root:Attach(lv) _root:Detach(cam) cam = nil collectgarbage()"), "");
  EXPECT_EQ(player.Run("assert(lv:GetIndexAtMousePoint(10, 10) == -1)"), "");
  player.Pointer(513, 10, 10);
  player.Frames(2);
}

TEST(ScriptedDeletion, AnObjectCollectedWhileFocusedHoldsTheFocusNoMore) {
  // Never attached, so no detaching takes the focus away from it.
  for (const char* make : {"Node()", "Component()"}) {
    t7test::ScenePlayer player;
    ASSERT_TRUE(player.Load(Scene()));
    ASSERT_EQ(player.Run(std::string("n = ") + make + " n.Focusable = true assert(Selection:Focus(n))"), "") << make;
    ASSERT_EQ(player.Run("n = nil collectgarbage()"), "");
    player.Key(0x41);
    EXPECT_EQ(player.Run("assert(Selection:GetFocus() == nil)"), "") << make;
  }
}

TEST(ScriptedDeletion, AnOnDetachedHandlerCannotAttachItsNodeAgain) {
  const struct {
    const char* what;
    const char* handler;
  } cases[] = {
      {"to the parent it leaves", "again = group:Attach(N[2])"},
      {"under its own child", "again = below:Attach(N[2])"},
      {"before its sibling", "again = group:Attach(N[2]) or group:AttachBefore(N[3], N[2])"},
  };
  for (const auto& c : cases) {
    t7test::ScenePlayer player;
    ASSERT_TRUE(player.Load(Scene()));
    ASSERT_EQ(player.Run(kSetUp), "");
    ASSERT_EQ(player.Run(std::string("below = Node() N[2]:Attach(below)\n"
                                     "N[2].onDetached:connect(function() ") +
                             c.handler + " end)\n"
                                         "assert(group:Detach(N[2]))"),
              "")
        << c.what;
    EXPECT_EQ(player.Run("assert(not again) assert(N[2]:GetParent() == nil and count() == 5, count())\n"
                         "assert(not N[2]:Attach(_root), 'a scene root is attached already')"),
              "")
        << c.what;
    player.Frames(2);
    EXPECT_EQ(player.Run("assert(group:Attach(N[2]) and N[2]:GetParent() == group and count() == 6)"), "") << c.what;
    player.Frames(2);
  }
}

// Scene nodes belong to the tree: one a script detaches and leaves out of it is nobody's, and goes
// with its movie (its arena's memory with it), while one attached again stays the tree's.
TEST(ScriptedDeletion, SceneNodesAScriptLeavesOutOfTheTreeGoWithTheMovie) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"a scene node", "kept = named('a') assert(group:Detach(kept))"},
      {"the group, then a node out of it", "local g = group kept = named('b') assert(_root:Detach(g)) assert(g:Detach(kept))"},
      {"a node moved under a node out of the tree, then out of that",
       "local a, b = named('a'), named('b') assert(group:Detach(a)) assert(group:Detach(b)) assert(a:Attach(b)) "
       "assert(a:Detach(b))"},
      {"a node detached and attached again", "local a = named('a') assert(group:Detach(a)) assert(_root:Attach(a))"},
      {"a node detached, attached again and detached again",
       "kept = named('a') assert(group:Detach(kept)) assert(_root:Attach(kept)) assert(_root:Detach(kept))"},
      {"a node detached by its own update, as its parent's children update",
       "kept = named('a') kept.onUpdate:connect(function() if kept:GetParent() then group:Detach(kept) end end)"},
      {"a node detached by its own update from a parent the script then lets go",
       "local a, holder = named('a'), Node() assert(_root:Attach(holder)) assert(group:Detach(a)) "
       "assert(holder:Attach(a)) a.onUpdate:connect(function() if holder then holder:Detach(a) holder = nil "
       "collectgarbage() end end)"},
  };

  for (const auto& c : cases) {
    {
      t7test::ScenePlayer player;
      ASSERT_TRUE(player.Load(Scene()));
      ASSERT_EQ(player.Run(kSetUp), "");
      ASSERT_EQ(player.Run("local space = _root:GetNamespace() function named(n) return space:FindName(n) end"), "");
      ASSERT_EQ(player.Run(c.script), "") << c.what;
      player.Frames(2);
      EXPECT_EQ(player.Run("assert(kept == nil or kept:GetParent() == nil)"), "") << c.what << ": still there";
    }
    EXPECT_EQ(tessel7::SceneArena::BytesInUse(), 0u) << c.what;
  }
}

// The tree goes node by node, each unloading before its name goes: a handler finds the nodes gone
// before it nil, and its own and later ones still there.
TEST(ScriptedDeletion, AsTheMovieGoesEachUnloadHandlerFindsTheNodesGoneBeforeItsOwnAsNil) {
  CapturedTrace trace;
  {
    t7test::ScenePlayer player;
    ASSERT_TRUE(player.Load(Scene()));
    ASSERT_EQ(player.Run("for _, n in ipairs({'a', 'b', 'c'}) do\n"
                         "  _G[n].onUnload:connect(function()\n"
                         "    trace(n .. ':' .. tostring(a ~= nil) .. tostring(b ~= nil) .. tostring(c ~= nil))\n"
                         "  end)\n"
                         "end"),
              "");
    player.Frames(2);
  }
  for (const char* line : {"a:truetruetrue", "b:falsetruetrue", "c:falsefalsetrue"})
    EXPECT_TRUE(trace.Contains(line)) << line << " in " << trace.Text();
}

TEST(ScriptedDeletion, AChainOfNodesStopsAtTheDeepestTreeTheEngineWalks) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  ASSERT_EQ(player.Run(kSetUp), "");
  // Under the group (the third level): each node under the last, until the tree would be too deep.
  ASSERT_EQ(player.Run("top = Node() assert(group:Attach(top)) at, made = top, 0\n"
                       "ok, message = pcall(function()\n"
                       "  for i = 1, 30000 do\n"
                       "    local n = Node() n.onPress:connect(function() end)\n"
                       "    assert(at:Attach(n)) swig_disown(n) at, made = n, made + 1\n"
                       "  end\n"
                       "end)\n"
                       "assert(not ok and message:find('deeper than 1000 levels'), message)\n"
                       "assert(made == 1000 - 3, made)"),
            "");
  // Updated, drawn and offered taps from top to bottom, then deleted whole.
  player.Frames(2);
  player.Pointer(513, 5, 5);
  player.Pointer(514, 5, 5);
  EXPECT_EQ(player.Run("assert(group:Detach(top)) top, at = nil, nil collectgarbage()"), "");
  player.Frames(1);
  // Unattached, each node above the last: the chain's height counts as well.
  EXPECT_EQ(player.Run("at, made = Node(), 1\n"
                       "ok, message = pcall(function()\n"
                       "  for i = 1, 30000 do\n"
                       "    local n = Node() assert(n:Attach(at)) swig_disown(at) at, made = n, made + 1\n"
                       "  end\n"
                       "end)\n"
                       "assert(not ok and message:find('deeper than 1000 levels'), message)\n"
                       "assert(made == 1000, made)\n"
                       "at = nil collectgarbage()"),
            "");
}

TEST(ScriptedDeletion, AComponentsContentThatWouldMakeTheTreeTooDeepIsLeftOut) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  ASSERT_EQ(player.Run(kSetUp), "");
  // A component of the "row" character (a clip holding a sprite: two levels), moved under a chain
  // that starts under the group (the third level) and reaches the 997th.
  ASSERT_EQ(player.Run("c = Component() assert(group:Attach(c)) assert(c:SetComponentClipCharacter('row'))\n"
                       "top = Node() assert(group:Attach(top)) at = top\n"
                       "for i = 4, 997 do local n = Node() swig_disown(n) assert(at:Attach(n)) at = n end\n"
                       "function move(to) assert(c:GetParent():Detach(c)) assert(to:Attach(c)) end"),
            "");
  {
    CapturedTrace trace;
    ASSERT_EQ(player.Run("move(at)"), "");
    EXPECT_FALSE(trace.Contains("is left out")) << "the sprite is on the 1000th level";
  }
  player.Frames(1);
  CapturedTrace trace;
  ASSERT_EQ(player.Run("move(group) deeper = Node() assert(at:Attach(deeper)) move(deeper)"), "");
  EXPECT_TRUE(trace.Contains("its content would make the tree deeper than 1000 levels and is left out")) << trace.Text();
  player.Frames(2);
  player.Pointer(513, 5, 5);
  player.Pointer(514, 5, 5);
}

TEST(ScriptedDeletion, ASceneFilesChainDeeperThanTheEngineWalksIsCutWhereItWouldBe) {
  // A chain of 5000 nested sprites under the scene (the first level), named by their levels, in
  // the binary encoding (the XML reader refuses elements nested this deep as it is).
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  movie.Property(u"Platform").String(u"Value", u"GLESPlatform");
  movie.Add(u"LibraryManager").Add(u"Library");
  SceneWriter::Element* children = &movie.Add(u"Scene").Add(u"Children");
  for (int level = 2; level < 5002; ++level) {
    const std::string name = "n" + std::to_string(level);
    children = &children->ShownObject(u"GLESSprite2D", std::u16string(name.begin(), name.end())).Add(u"Children");
  }
  CapturedTrace trace;
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(writer, true));
  EXPECT_TRUE(trace.Contains("GLESSprite2D are left out: the tree would be deeper than 1000 levels"));
  EXPECT_EQ(player.Run("local space = _root:GetNamespace()\n"
                       "assert(space:FindName('n1000') and not space:FindName('n1001'))"),
            "");
  player.Frames(2);
  player.Pointer(513, 5, 5);
  player.Pointer(514, 5, 5);
}

}  // namespace
