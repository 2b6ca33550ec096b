// Scripts that make the engine hold more and more, played as the host plays them under a small
// memory ceiling: a collection keeping copies of long strings, texts and focus names set on new
// objects, objects a script disowns, pictures rescaled and kept, a texture made again and again,
// a component's clip replaced again and again, a list of numbers grown for ever. Each gets "not
// enough memory" in its own pcall while what the scene holds stays near the ceiling, and once the
// script lets go it is all given back and the scene goes on.
#include <gtest/gtest.h>

#include <string>

#include "luart/limits.h"
#include "render/RenderTest.h"
#include "support/ScenePlayer.h"
#include "support/SceneWriter.h"
#include "tessel7/foundation/DeferredDelete.h"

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
