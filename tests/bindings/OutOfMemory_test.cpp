// Bound operations that the process runs out of memory in, at each of their requests in turn: the
// counted heap fails the first request a script's operation makes, then the second, and so on until
// the operation completes. Each failure reaches the script as an error of its call (or the call
// gives up as it would without the resource), and whatever request failed, the process lives and the scene stays whole: a node is attached or not, never
// half, and can be attached again; a list's run agrees with its collection; what was given up is
// freed; the frames draw on. (The sanitizer builds check that nothing is read after it is freed or
// leaked on the way.)
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <string>

#include "luart/faults.h"
#include "support/ScenePlayer.h"
#include "support/SceneWriter.h"

namespace {

using t7test::SceneWriter;

// A component character: a clip of a sprite and a text.
void Character(SceneWriter::Element& library, int id, const char16_t* name) {
  SceneWriter::Element& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  character.Property(u"LibraryID").Int(u"Value", id);
  character.Property(u"Name").String(u"Value", name);
  SceneWriter::Element& children = character.Add(u"Object").String(u"Type", u"MovieClip").Add(u"Children");
  children.ShownObject(u"GLESSprite2D", u"label");
  children.Object(u"GLESText", u"caption").Property(u"String").String(u"Value", u"row");
}

// A camera, a sprite, a text, a group, a component "badge" of the character "badge" (the library
// also has "other") and a sequential list view "rows" of 200 x 160 whose items are "badge"s.
SceneWriter Scene() {
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  movie.Property(u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& library = movie.Add(u"LibraryManager").Add(u"Library");
  Character(library, 1, u"badge");
  Character(library, 2, u"other");
  SceneWriter::Element& children = movie.Add(u"Scene").Add(u"Children");
  children.ShownObject(u"2D Camera", u"camera");
  children.ShownObject(u"GLESSprite2D", u"sprite").Property(u"Size").Words(u"Value", {60 << 16, 60 << 16});
  children.Object(u"GLESText", u"text").Property(u"String").String(u"Value", u"Hello");
  children.ShownObject(u"Group", u"group").Add(u"Children").ShownObject(u"GLESSprite2D", u"inner");
  children.ShownObject(u"Component", u"badge")
      .Add(u"CharacterReference")
      .String(u"LibraryName", u"main")
      .Int(u"Value", 1);
  SceneWriter::Element& rows = children.ShownObject(u"SequentialListView", u"rows");
  rows.Add(u"CharacterReference").String(u"LibraryName", u"main").Int(u"Value", 1);
  rows.Property(u"Viewport").Words(u"Value", {200 << 16, 160 << 16, 0});
  return writer;
}

// A 24-bit bitmap of 2 x 2 pixels.
std::string Bitmap() {
  std::string bmp = {'B', 'M'};
  const auto word = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(value >> (8 * i));
  };
  word(54 + 16, 4), word(0, 4), word(54, 4), word(40, 4), word(2, 4), word(2, 4), word(1, 2), word(24, 2);
  word(0, 4), word(16, 4), word(0, 4), word(0, 4), word(0, 4), word(0, 4);
  for (int row = 0; row < 2; ++row) word(0x0000FF, 3), word(0x00FF00, 3), word(0, 2);
  return bmp;
}

// failat(n): the nth request the thread makes of the counted heap from now on fails (0: none);
// answers whether the failure set before is still to come.
int FailAt(lua_State* L) {
  const bool pending = luart::CountedFailurePending();
  luart::FailCountedRequest(static_cast<size_t>(luaL_optinteger(L, 1, 0)));
  lua_pushboolean(L, pending);
  return 1;
}

// The globals every case starts with: the scene's objects; `tree`, a node of three sprites, one of
// them with a sprite of its own, the tree's to delete, detached from the group as a tree is; `entries`, 1 to 40, shown by `rows` through a
// generator of rows 40 high; `attached(n, parent)`, whether every node of n's tree names its parent.
constexpr char kSetUp[] =
    "local space = _root:GetNamespace()\n"
    "group, sprite, text, badge, rows = space:FindName('group'), space:FindName('sprite'),\n"
    "  space:FindName('text'), space:FindName('badge'), space:FindName('rows')\n"
    "tree = Node()\n"
    "for i = 1, 3 do local c = GLESSprite2D() tree:Attach(c) swig_disown(c) end\n"
    "local deeper = GLESSprite2D() tree:GetLuaNodes():front():Attach(deeper) swig_disown(deeper)\n"
    "group:Attach(tree) group:Detach(tree)\n"
    "entries = VectorNotifyint() for i = 1, 40 do entries:push_back(i) end\n"
    "generator = SequentialLibraryGeneratorint(entries, nil, 'main', 1)\n"
    "local layout = SequentialLayout() layout.ItemSize = Vector3F(200, 40, 0)\n"
    "rows:SetGenerator(generator) rows:SetLayout(layout)\n"
    "function attached(n, parent)\n"
    "  if not swig_equals(n:GetParent(), parent) then return false end\n"
    "  local below = n:GetLuaNodes()\n"
    "  for i = 0, below:size() - 1 do if not attached(below[i], n) then return false end end\n"
    "  return true\n"
    "end\n"
    "function detached(n)\n"
    "  local below = n:GetLuaNodes()\n"
    "  for i = 0, below:size() - 1 do\n"
    "    if below[i] ~= nil and not detached(below[i]) then return false end\n"  // a detached node lends none
    "  end\n"
    "  return n:GetParent() == nil\n"
    "end\n"
    // Every class's members looked up once, and the picture decoded once (the image library started):
    // the operations below are tried, not the first lookups nor the library's start.
    "badge:SetComponentClipCharacter('badge') sprite:SetTexture('\\\\pictures\\\\dots.bmp') sprite:ClearTexture()\n"
    "text:SetString(text:GetString())\n"
    "entries:insert(0, entries:GetCount()) entries:remove(0) rows:JumpToIndex(0) rows:ForceLayout()\n"
    "generator:GetRealizedItemCount() generator:RealizedIndexToCollectionIndex(0)\n"
    "function run_agrees()\n"
    "  local last = -1\n"
    "  for i = 0, generator:GetRealizedItemCount() - 1 do\n"
    "    local entry = generator:RealizedIndexToCollectionIndex(i)\n"
    "    if entry <= last or entry >= entries:GetCount() then return false end\n"
    "    last = entry\n"
    "  end\n"
    "  return true\n"
    "end";

TEST(OutOfMemory, EachRequestOfABoundOperationMayFailAndTheSceneStaysWhole) {
  const struct {
    const char* what;
    const char* before;     // run before each try
    const char* operation;  // the operation tried, in its own pcall
    const char* after;      // asserts the scene is whole, whether the operation failed or not
  } cases[] = {
      {"attaching a tree", "", "group:Attach(tree)",
       "if tree:GetParent() == nil then assert(detached(tree), 'a tree not attached is not attached at all')\n"
       "  assert(group:Attach(tree), 'attached again') end\n"
       "assert(attached(tree, group), 'attached whole') assert(group:Detach(tree))"},
      {"detaching a tree", "assert(group:Attach(tree))", "group:Detach(tree)",
       "if tree:GetParent() ~= nil then assert(group:Detach(tree)) end\n"
       "assert(detached(tree), 'detached whole') assert(group:Attach(tree), 'attached again')\n"
       "assert(attached(tree, group)) assert(group:Detach(tree))"},
      {"setting a texture", "", "sprite:SetTexture('\\\\pictures\\\\dots.bmp')", "sprite:ClearTexture()"},
      {"clearing a texture", "sprite:SetTexture('\\\\pictures\\\\dots.bmp')", "sprite:ClearTexture()",
       "sprite:ClearTexture()"},
      {"replacing a component's clip", "", "badge:SetComponentClipCharacter('other')",
       "assert(badge:SetComponentClipCharacter('badge'))"},
      {"inserting into a list's collection", "", "entries:insert(1, 100)",
       "assert(run_agrees(), 'the run agrees with its collection') if entries:GetCount() > 40 then entries:remove(1) end\n"
       "assert(entries:GetCount() == 40 and run_agrees())"},
      {"removing from a list's collection", "", "entries:remove(2)",
       "assert(run_agrees(), 'the run agrees with its collection')\n"
       "if entries:GetCount() < 40 then entries:insert(2, 3) end assert(entries:GetCount() == 40 and run_agrees())"},
      {"filling a list", "rows:JumpToIndex(0) rows:ForceLayout()", "rows:JumpToIndex(30) rows:ForceLayout()",
       "assert(run_agrees(), 'the run agrees with its collection')"},
      {"setting a text", "", "text:SetString(string.rep('words ', 50))",
       "text:SetString('Hello') assert(text:GetString() == 'Hello')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t7test::ScenePlayer player;
    player.Root().Write("pictures/dots.bmp", Bitmap());
    ASSERT_TRUE(player.Load(Scene()));
    lua_register(player.L(), "failat", FailAt);
    ASSERT_EQ(player.Run(kSetUp), "");
    player.Frames(2);
    bool failed = true;
    size_t nth = 0;
    while (failed) {
      ++nth;
      SCOPED_TRACE("request " + std::to_string(nth) + " fails");
      ASSERT_EQ(player.Run(c.before), "");
      ASSERT_EQ(player.Run(std::string("failat(") + std::to_string(nth) + ") local ok, e = pcall(function() " +
                           c.operation + " end) failed = not failat(0)\n"
                                         "assert(ok or failed, tostring(e))"),
                "");
      luart::FailCountedRequest(0);
      lua_getglobal(player.L(), "failed");
      failed = lua_toboolean(player.L(), -1);
      lua_pop(player.L(), 1);
      ASSERT_EQ(player.Run(c.after), "");
      player.Frames(1);
      ASSERT_EQ(player.Run(c.after), "") << "after a frame";
    }
  }
}

}  // namespace
