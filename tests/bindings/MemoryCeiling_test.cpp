// Scripts that make the engine hold more and more, played as the host plays them under a small
// memory ceiling: a collection keeping copies of long strings, texts and focus names set on new
// objects, objects a script disowns, pictures rescaled and kept, a texture made again and again,
// a component's clip replaced again and again, a list of numbers grown for ever. Each gets "not
// enough memory" in its own pcall while what the scene holds stays near the ceiling, and once the
// script lets go it is all given back and the scene goes on. The ceiling refuses at doors only: a
// call it lets in runs whole however far its work takes the sum, one past it does nothing and says
// where it was refused, a class's members looked up at the ceiling are all there, and a door makes
// room (a collection, the deletions waiting at a safe point) before it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "luart/ceiling.h"
#include "luart/limits.h"
#include "render/RenderTest.h"
#include "support/ScenePlayer.h"
#include "support/SceneWriter.h"
#include "tessel7/foundation/DeferredDelete.h"

#include <lua.hpp>

namespace {

using t7test::SceneWriter;

constexpr size_t kMegabyte = size_t(1) << 20;

// The render tests' picture files.
struct PictureFiles : t7test::RenderTest {
  using RenderTest::Encode;
  using RenderTest::Picture24;
};

SceneWriter::Element& Property(SceneWriter::Element& object, const char16_t* name) {
  return object.Add(u"Property").String(u"Name", name);
}

// A camera, and a component "comp" placed from the library's character "badge" (the library also
// has "other").
SceneWriter Scene() {
  SceneWriter scene;
  SceneWriter::Element& movie = scene.Add(u"Movie");
  Property(movie, u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& library = movie.Add(u"LibraryManager").Add(u"Library");
  int id = 1;
  for (const char16_t* name : {u"badge", u"other"}) {
    SceneWriter::Element& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
    Property(character, u"LibraryID").Int(u"Value", id++);
    Property(character, u"Name").String(u"Value", name);
    character.Add(u"Object").String(u"Type", u"MovieClip").Add(u"Children").ShownObject(u"GLESSprite2D", u"dot");
  }
  SceneWriter::Element& camera = movie.Add(u"Scene").Add(u"Children").ShownObject(u"2D Camera", u"scCamera");
  SceneWriter::Element& component = camera.Add(u"Children").Add(u"Object").String(u"Type", u"Component");
  Property(component, u"Instance Name").String(u"Value", u"comp");
  component.Add(u"CharacterReference").String(u"LibraryName", u"main").Int(u"Value", 1);
  return scene;
}

// ceiling(room) puts the memory ceiling `room` bytes above what is held now (a negative room below
// it, 1 byte at least); ceiling() puts it back to the default. overshoot() answers how far the sum
// is past the ceiling (0 when under it), in bytes.
int SetCeiling(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    luart::SetMemoryLimit(luart::kDefaultMemoryLimit);
    return 0;
  }
  const double limit = static_cast<double>(luart::MemoryInUse()) + lua_tonumber(L, 1);
  luart::SetMemoryLimit(static_cast<size_t>(std::max(1.0, limit)));
  return 0;
}

int Overshoot(lua_State* L) {
  const size_t held = luart::MemoryInUse();
  const size_t limit = luart::MemoryLimit();
  lua_pushnumber(L, held > limit ? static_cast<double>(held - limit) : 0.0);
  return 1;
}

// A loaded scene whose state has ceiling() and overshoot().
struct CeilingScene {
  CeilingScene() {
    EXPECT_TRUE(player.Load(Scene()));
    lua_register(player.L(), "ceiling", SetCeiling);
    lua_register(player.L(), "overshoot", Overshoot);
  }
  ~CeilingScene() { luart::SetMemoryLimit(luart::kDefaultMemoryLimit); }

  // Runs the text as the engine runs a handler in a frame: a protected call of the runtime inside
  // the frame's engine call. "" when it ran, else the error.
  std::string Handler(const std::string& code) const {
    lua_State* L = player.L();
    std::string message;
    {
      const ostrim::DeferredDelete::Scope frame;
      const ostrim::DeferredDelete::Hold handler;
      if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || luart::ProtectedCall(L, 0, 0, 0) != 0) {
        message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without a message)";
        lua_pop(L, 1);
      }
    }
    luart::SetMemoryLimit(luart::kDefaultMemoryLimit);
    return message;
  }

  t7test::ScenePlayer player;
};

// Work the ceiling would have cut off half-way: each call starts right at the ceiling and its work
// takes the sum past it; it runs whole, and what it changed can be undone and done again.
TEST(MemoryCeiling, ACallTheDoorLetsInRunsWholeHoweverFarItsWorkTakesTheSum) {
  const struct {
    const char* what;
    const char* setUp;
    const char* call;   // a function and its arguments, for pcall
    const char* after;  // checks once the ceiling is back
  } cases[] = {
      {"a node with children detached", "top:Attach(n)", "top.Detach, top, n",
       "assert(top:Attach(n), 'attached again') assert(top:Detach(n))"},
      {"a node with children attached", "", "top.Attach, top, n", "assert(top:Detach(n)) assert(top:Attach(n))"},
      {"a list of its children got", "", "n.GetLuaNodes, n", "assert(n:GetLuaNodes():size() == 300)"},
      {"a component's clip replaced", "local member = comp.SetComponentClipCharacter",
       "comp.SetComponentClipCharacter, comp, 'other'",
       "comp:SetComponentClipCharacter('badge')"},
  };
  for (const auto& c : cases) {
    const CeilingScene scene;
    ASSERT_EQ(scene.Handler("top, n, kids = Node(), Node(), {} "
                            "for i = 1, 300 do kids[i] = Node() n:Attach(kids[i]) end " +
                            std::string(c.setUp)),
              "")
        << c.what;
    // The ceiling right at what is held: the door lets the call in, and whatever it allocates passes it.
    EXPECT_EQ(scene.Handler("ceiling(0) local ok, e = pcall(" + std::string(c.call) + ") ceiling() assert(ok, e)"), "")
        << c.what;
    EXPECT_EQ(scene.Handler(c.after), "") << c.what;
  }
}

// Past the ceiling a bound call does nothing: the script gets "not enough memory" said where it
// made the call, naming the call and its object, and the sum against the limit.
TEST(MemoryCeiling, PastTheCeilingACallDoesNothingAndSaysWhereAndHowMuch) {
  const struct {
    const char* what;
    int room;         // the ceiling above what is held (what a collection frees makes no room under it)
    const char* call;
    const char* said;
    const char* after;  // checks once the ceiling is back
  } cases[] = {
      {"a method", -(1 << 21), "t:SetString('new')", "test:3: not enough memory for 'SetString' of a GLESText (the scene holds ",
       "assert(t:GetString() == 'old')"},
      {"a constructor", -(1 << 21), "made = Node()", "test:3: not enough memory for 'Node' (the scene holds ",
       "assert(made == nil)"},
      {"an attribute written", -(1 << 21), "t.Tag = 'new'", "test:3: not enough memory for 'Tag' of a GLESText (the scene holds ",
       "assert(t.Tag == 'old')"},
      {"a string argument whose copies do not fit", 1 << 20, "t:SetString(s)",
       "test:3: not enough memory for 'SetString' of a GLESText (the scene holds ", "assert(t:GetString() == 'old')"},
  };
  for (const auto& c : cases) {
    const CeilingScene scene;
    ASSERT_EQ(scene.Handler("t = GLESText() t:SetString('old') t.Tag = 'old' s = string.rep('x', 2^20) "
                            "kept = string.rep('k', 2^22) collectgarbage()"),
              "");
    const std::string error =
        scene.Handler("local f = function()\n  local unused = 0\n  " + std::string(c.call) + "\nend\nceiling(" +
                      std::to_string(c.room) + ")\nlocal ok, e = pcall(f)\nceiling()\nerror(e, 0)");
    EXPECT_EQ(error.rfind(c.said, 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(" MB limit)"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(scene.Handler(c.after), "") << c.what;
  }
}

// A class's member tables are made whole the first time a script reads a member of one of its
// objects, even at the ceiling: its members work from then on.
TEST(MemoryCeiling, AClassWhoseMembersAreFirstLookedUpAtTheCeilingKeepsThemAll) {
  const CeilingScene scene;
  EXPECT_EQ(scene.Handler("v = Vector3(1, 2, 3) local look = function() return v.GetX end "
                          "ceiling(-1) local ok = pcall(look) ceiling()"),
            "");
  EXPECT_EQ(scene.Handler("assert(v:GetX() == 1 and v:GetY() == 2 and v.z == 3)"), "");
}

// A door makes room before it refuses: the nodes without children a script made and dropped
// (texts, sprites, groups) are collected and freed, however little each holds, at a safe point (no
// engine call under way) and inside a handler (the frame's engine call under way: what the handler
// made itself goes at the door).
TEST(MemoryCeiling, NodesMadeAndDroppedAreNotRefusedWhileEverythingBeforeWasGarbage) {
  const CeilingScene scene;
  ASSERT_EQ(scene.player.Run("s = string.rep('t', 2^14)"), "");
  for (const char* made : {"local t = GLESText() t:SetString(s)", "local p = GLESSprite2D() p:SetFocusUpName(s)",
                           "local g = Group() g:SetFocusUpName(s)"}) {
    const std::string dropping = std::string("ceiling(2^22) for i = 1, 4000 do ") + made + " end ceiling()";
    EXPECT_EQ(scene.player.Run(dropping), "") << made << ", at a safe point";
    EXPECT_EQ(scene.Handler(dropping), "") << made << ", in a handler";
  }
}

// How far one call takes the sum past the ceiling: calls that each make the engine hold a little
// (nodes, texts of a kilobyte) go on until the door refuses; the sum is then past the ceiling by
// what the last call let in made, never more than the bound scripting.md gives.
TEST(MemoryCeiling, OneCallTakesTheSumPastTheCeilingByWhatItMakesItselfAtMost) {
  const CeilingScene scene;
  EXPECT_EQ(scene.Handler("kept, s = {}, string.rep('k', 1024) ceiling(2^20) "
                          "local ok = pcall(function() for i = 1, 1e6 do local t = GLESText() t:SetString(s) "
                          "kept[#kept + 1] = t end end) "
                          "local past = overshoot() ceiling() assert(not ok) "
                          "assert(past < 64 * 1024, past)"),
            "");
}

TEST(MemoryCeiling, WhatScriptsMakeTheEngineHoldStopsNearTheCeilingAndIsGivenBack) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(Scene()));
  const auto picture =
      PictureFiles::Encode(PictureFiles::Picture24(64, 64, [](int x, int) { return x < 32 ? 0xFF0000u : 0x0000FFu; }),
                           FIF_PNG);
  player.Root().Write("p/ball.png", std::string(picture.begin(), picture.end()));
  ASSERT_EQ(player.Run("s = string.rep('w', 2^20) kept = {}"), "");

  // Each script would make the engine hold hundreds of megabytes.
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"a collection's copies of a long string",
       "local v = VectorNotifystring() kept[1] = v for i = 1, 200 do v:push_back(s) end"},
      {"texts and focus names set on new objects",
       "for i = 1, 100 do local t, p = GLESText(), GLESSprite2D() t:SetString(s) p:SetFocusUpName(s) "
       "p:SetFocusDownName(s) kept[#kept + 1] = t kept[#kept + 1] = p end"},
      {"pictures rescaled and kept",
       "for i = 1, 40 do local im = Image() assert(im:LoadFile('\\\\p\\\\ball.png')) "
       "im:Rescale(2048, 2048, Image_FilterBox) kept[i] = im end"},
      {"a texture made again and again",
       "local im = Image() assert(im:LoadFile('\\\\p\\\\ball.png')) assert(im:Rescale(512, 512, Image_FilterBox)) "
       "for i = 1, 800 do im:FlipVertical() kept[i] = im:GetTexture() end"},
      {"a component's clip replaced again and again",
       "for i = 1, 300000 do comp:SetComponentClipCharacter(i % 2 == 0 and 'badge' or 'other') end"},
      {"a list of numbers grown for ever", "local v = VectorNotifyint() kept[1] = v for i = 1, 1e8 do v:push_back(i) end"},
  };
  for (const auto& c : cases) {
    const size_t before = luart::MemoryInUse();
    const size_t limit = before + 32 * kMegabyte;
    luart::SetMemoryLimit(limit);
    {
      const ostrim::DeferredDelete::Scope call;  // the engine call a handler runs in
      EXPECT_EQ(player.Run("local ok, e = pcall(function() " + std::string(c.script) +
                           " end) assert(not ok and e:find('not enough memory'), e)"),
                "")
          << c.what;
      EXPECT_LE(luart::MemoryInUse(), limit + 4 * kMegabyte) << c.what;
    }
    luart::SetMemoryLimit(luart::kDefaultMemoryLimit);
    ASSERT_EQ(player.Run("kept = {} collectgarbage() collectgarbage()"), "") << c.what;
    player.Frames(1);
    EXPECT_LT(luart::MemoryInUse(), before + 4 * kMegabyte) << c.what << ": what the script let go of is given back";
  }

  EXPECT_EQ(player.Run("local t = GLESText() t:SetString('the scene goes on')"), "");
}

}  // namespace
