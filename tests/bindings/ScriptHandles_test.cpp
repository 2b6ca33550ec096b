// Tests of script handles that outlive their engine objects. Whatever a script keeps of an object
// the engine deleted (the object, its property and event objects, an item of a child list) is an
// ordinary script error to use ("Invalid argument 1 to 'SetString' (GLESText expected, got a
// GLESText that was deleted)"), equal to nothing, and deletes nothing when collected, even when the
// script owned the object; the name index and a layout's selection node let go of an object a
// script deleted.
#include <gtest/gtest.h>

#include <string>

#include "ModuleState.h"
#include "support/ScenePlayer.h"
#include "support/SceneWriter.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/ObjectContext.h"

namespace {

using bindingtest::ModuleState;

// Each script leaves the global "kept" holding what it kept of objects the engine deleted.
TEST(ScriptHandles, ASubtreeTheScriptAndAParentBothOwnIsDeletedOnce) {
  const char* const scripts[] = {
      // The parent goes first and takes the child along; the child's own handle goes later.
      "local function build() local c = GLESSprite2D() local p = Node() p:Attach(c) end\n"
      "build() collectgarbage() collectgarbage()",
      // The script keeps the child: its parent deleted it, so the handle has nothing left.
      "local c = GLESText() do local p = Node() p:Attach(c) end collectgarbage()\n"
      "local ok, e = pcall(c.SetString, c, 'x')\n"
      "assert(not ok and e == \"Invalid argument 1 to 'SetString' (GLESText expected, got a GLESText that was deleted)\", e)\n"
      "assert(not pcall(function() return c.Position end))\n"
      "assert(swig_equals(c, c) == false)\n"
      "swig_disown(c) c = nil collectgarbage()",
      // The child goes first: it leaves its parent, which then deletes no one.
      "local p = Node() do local c = Node() p:Attach(c) end collectgarbage()\n"
      "assert(p:GetLuaNodes():size() == 0) p = nil collectgarbage()",
  };
  for (const char* script : scripts) {
    ModuleState state;
    EXPECT_EQ(state.Run(script), "") << script;
  }
}

// The scene's name index mirrors names into script globals: the global of a name registered for a
// node the script made and attached, then collected, is a handle of nothing.
TEST(ScriptHandles, ANameRegisteredForAnObjectTheScriptCollectedIsForgotten) {
  t7test::ScenePlayer player;
  t7test::SceneWriter scene;
  t7test::SceneWriter::Element& movie = scene.Add(u"Movie");
  movie.Add(u"Property").String(u"Name", u"Platform").String(u"Value", u"GLESPlatform");
  movie.Add(u"LibraryManager").Add(u"Library");
  movie.Add(u"Scene").Add(u"Children").Add(u"Object").String(u"Type", u"2D Camera");
  ASSERT_TRUE(player.Load(scene));
  EXPECT_EQ(player.Run("local space = _root:GetNamespace()\n"
                       "do local n = Node() _root:Attach(n) assert(space:RegisterName('kept', n)) end\n"
                       "assert(kept ~= nil) collectgarbage()\n"
                       "assert(space:FindName('kept') == nil)\n"
                       "local ok, e = pcall(kept.GetFocusable, kept)\n"
                       "assert(e == \"Invalid argument 1 to 'GetFocusable' (Node expected, got a Node that was deleted)\", e)\n"
                       "again = Node() _root:Attach(again) assert(space:RegisterName('kept', again), 'the name is free')\n"
                       "assert(space:FindName('kept') == again and kept == again)"),
            "");
}

// The engine deletes what the script kept: a node's parts with the node, a list view's layout and
// generator when it replaces them, a child a list of children named.
TEST(ScriptHandles, WhatTheEngineDeletedIsAScriptErrorToUse) {
  ModuleState state;
  tessel7::Movie movie;
  tessel7::ListView list;
  state.Attach(list, &movie);
  state.Lend(list, u"list");
  ASSERT_EQ(state.Run("function gone(f, ...)\n"
                      "  local ok, e = pcall(f, ...)\n"
                      "  assert(not ok and e:find('Invalid argument 1 ', 1, true) and e:find(' that was deleted)', 1, true), e)\n"
                      "end"),
            "");
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"a node's property and event",
       "local n = Node() local p, e = n.Position, n.onUpdate n = nil collectgarbage()\n"
       "gone(function() p.x = 1 end) gone(e.connect, e, print) gone(function() return e.count end)"},
      {"a replaced layout",
       "local l = TileLayout() list:SetLayout(l) list:SetLayout(TileLayout())\n"
       "gone(function() return l.ItemSize end) gone(l.GetVisibleCount, l)"},
      {"a replaced generator and its events",
       "local g = LibraryGeneratorint(VectorNotifyint(), nil, 'none', 1) list:SetGenerator(g)\n"
       "local created = g.ItemCreated list:SetGenerator(nil)\n"
       "gone(g.GetCount, g) gone(created.connect, created, print)"},
      {"the event of a collection the script let go",
       "local e do local v = VectorNotifyint() e = v.ItemsReplaced end collectgarbage() collectgarbage()\n"
       "assert(e.calling == false) e:connect(print) assert(e.count == 1)"},
      {"an item of a list of children",
       "local p, c = Node(), Node() p:Attach(c) local v = p:GetLuaNodes() c = nil collectgarbage()\n"
       "assert(v:size() == 1 and v[0] == nil and v:front() == nil)\n"
       "local d = Node() v:push_back(d) d = nil collectgarbage() assert(v[1] == nil)"},
      {"an item whose object the script made and collected",
       "local v, i = Node():GetLuaNodes(), Image() v:push_back(i) assert(swig_equals(v:back(), i))\n"
       "i = nil collectgarbage() collectgarbage() assert(v:back() == nil and v[0] == nil)"},
  };
  for (const auto& c : cases) EXPECT_EQ(state.Run(c.script), "") << c.what;
}

}  // namespace
