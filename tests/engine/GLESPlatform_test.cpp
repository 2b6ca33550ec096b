// Tests of the GLES platform: types made by exact name, names no plug-in knows, the stage factory,
// characters made into a holder that already holds one, lookups by file extension, and the
// platform plug-in.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "tessel7/engine/GLESPlatform.h"
#include "tessel7/engine/PlatformPlugin.h"
#include "tessel7/render/GLESStage.h"
#include "tessel7/scene/Component.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/GLESTextureCharacter.h"
#include "tessel7/scene/Node.h"

namespace t7test {
namespace {

using Bstrlib::BString;
using tessel7::Asset;
using tessel7::BaseCharacter;
using CharacterPtr = boost::intrusive_ptr<BaseCharacter>;

// GoogleTest builds a new fixture for every test, so each one starts with its own platform whose
// plug-ins have been registered exactly once. The tests then go through that platform's lookups by
// name, or take a plug-in out of its lists by index, and check both the returned flag and what was
// left in the out-parameter. Without the call in the constructor both plug-in lists would be
// empty, as the last test in this file shows.
class GLESPlatformTest : public ::testing::Test {
 protected:
  GLESPlatformTest() { m_platform.RegisterPlugins(); }
  tessel7::GLESPlatform m_platform;
};

TEST_F(GLESPlatformTest, CharactersAreMadeByTheirExactTypeNameInRegistrationOrder) {
  // The order matters beyond this test: the extension test takes index 0 as the component plug-in
  // and index 1 as the texture one.
  ASSERT_EQ(m_platform.GetCharacterPlugins().size(), 2u);
  EXPECT_EQ(m_platform.GetCharacterPlugins()[0]->GetExtensions(), BString(u"nothing"));
  EXPECT_EQ(m_platform.GetCharacterPlugins()[1]->GetExtensions(), BString(u"bmp,jpg,png,gif"));
  struct Case {
    const char16_t* name;
    const char16_t* tag;  // null: nothing is made
  };
  // The misses differ from a registered name only by case or by a trailing space, so a lookup that
  // folded case or trimmed would fail here.
  const Case cases[] = {
      {u"ComponentClipCharacter", u"ComponentClipCharacter"},
      {u"GLESTextureCharacter", u"GLESTextureCharacter"},
      {u"componentclipcharacter", nullptr},
      {u"GLESTextureCharacter ", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    // A fresh holder on each pass, so that a miss has to leave it empty and can't be masked by the
    // character made before.
    CharacterPtr made;
    EXPECT_EQ(m_platform.CreateCharacter(c.name, made), c.tag != nullptr);
    if (c.tag)
      EXPECT_TRUE(made && made->TypeOf(c.tag));
    else
      EXPECT_FALSE(made);
  }
  CharacterPtr none;
  EXPECT_FALSE(m_platform.CreateCharacter(nullptr, none));
}

TEST_F(GLESPlatformTest, ACharacterMadeIntoAHolderReleasesTheOneItHeld) {
  CharacterPtr holder(new tessel7::GLESTextureCharacter());
  // The second reference keeps the first character alive after the holder lets go of it, so its
  // count can still be read: 2 before the call, 1 after.
  CharacterPtr watcher = holder;
  ASSERT_EQ(watcher->ReferenceCount(), 2);
  ASSERT_TRUE(m_platform.CreateCharacter(u"ComponentClipCharacter", holder));
  EXPECT_EQ(watcher->ReferenceCount(), 1);
  // The holder is the only owner of the new character; a count of 2 would mean that creation left
  // a reference behind and the character would leak.
  EXPECT_EQ(holder->ReferenceCount(), 1);
  EXPECT_FALSE(m_platform.CreateCharacter(u"Sparkle", holder));
  EXPECT_TRUE(holder->TypeOf(u"ComponentClipCharacter")) << "a miss leaves the holder alone";
}

TEST_F(GLESPlatformTest, TypeNamesNoPluginKnowsMakeNothingAndLeaveTheOutPointerAlone) {
  // A non-null value that is only compared, never dereferenced. Starting from null would not
  // reveal a failed lookup that writes null to the out-pointer.
  Asset* const marker = reinterpret_cast<Asset*>(0x1);
  for (const char16_t* name : {u"listview", u"Sequential List View", u"Node", u"2d camera", u"Frobnicator", u""}) {
    Asset* out = marker;
    EXPECT_FALSE(m_platform.CreateAsset(name, &out));
    EXPECT_EQ(out, marker);
  }
  Asset* out = nullptr;
  EXPECT_FALSE(m_platform.CreateAsset(nullptr, &out));
  EXPECT_EQ(out, nullptr);
}

TEST_F(GLESPlatformTest, DrawingTypesAreMadeByTheirExactNames) {
  struct Case {
    const char16_t* name;
    const char16_t* tag;
  };
  // Only the 3D camera has a tag that differs from its name: it is looked up and reports itself as
  // "3D Camera", while TypeOf knows it as GLESPerspectiveCamera.
  const Case cases[] = {{u"GLESSprite2D", u"GLESSprite2D"},
                        {u"WindowSprite", u"WindowSprite"},
                        {u"GLESTexture", u"GLESTexture"},
                        {u"GLESText", u"GLESText"},
                        {u"2D Camera", u"2D Camera"},
                        {u"3D Camera", u"GLESPerspectiveCamera"},
                        {u"GLESMask", u"GLESMask"}};
  for (const Case& c : cases) {
    Asset* out = nullptr;
    ASSERT_TRUE(m_platform.CreateAsset(c.name, &out));
    // The asset comes back as a raw pointer that the caller must delete, so it is owned before any
    // check on it runs.
    std::unique_ptr<Asset> made(out);
    EXPECT_TRUE(made->TypeOf(c.tag));
    EXPECT_EQ(std::u16string(made->GetTypeName()), c.name);
  }
  Asset* out = nullptr;
  EXPECT_FALSE(m_platform.CreateAsset(u"3D camera", &out));
  EXPECT_FALSE(m_platform.CreateAsset(u"2DCamera", &out));
}

TEST_F(GLESPlatformTest, EngineTypesComeFirstAndAComponentIsHandedOutAsItsAssetPart) {
  const char16_t* const names[] = {u"Group", u"Component", u"Behavior", u"Sound", u"ListView", u"SequentialListView"};
  for (size_t i = 0; i < std::size(names); ++i) {
    Asset* out = nullptr;
    // Asking the plug-in at row i directly, not the platform, pins the registration order: row 3
    // has to accept "Sound", and swapping two registrations fails even though lookups by name
    // would still work.
    ASSERT_TRUE(m_platform.GetAssetPlugins()[i]->Create(BString(names[i]), &out)) << "row " << i;
    std::unique_ptr<Asset> made(out);
    EXPECT_TRUE(made->TypeOf(names[i]));
    EXPECT_EQ(std::u16string(made->GetTypeName()), names[i]);
  }
  for (const char16_t* list : {u"ListView", u"SequentialListView"}) {
    Asset* out = nullptr;
    ASSERT_TRUE(m_platform.CreateAsset(list, &out));
    std::unique_ptr<Asset> made(out);
    EXPECT_TRUE(made->TypeOf(u"ListViewBase")) << "a list view is tagged with its base too";
    EXPECT_TRUE(made->TypeOf(u"Node"));
  }
  Asset* out = nullptr;
  ASSERT_TRUE(m_platform.CreateAsset(u"Component", &out));
  std::unique_ptr<Asset> component(out);
  auto* made = dynamic_cast<tessel7::Component*>(component.get());
  ASSERT_NE(made, nullptr);
  // Casting down to Component and back up must give the same address, which shows that the
  // out-pointer was set to the Asset part of the object.
  EXPECT_EQ(static_cast<Asset*>(made), component.get());
  EXPECT_TRUE(component->TypeOf(u"Node"));
}

TEST_F(GLESPlatformTest, AnAssetPluginHandsOutTheAssetPartOfItsType) {
  // This plug-in is made on its own, outside the platform. It can make a Node, while the
  // platform's own lookup of "Node" finds nothing because no registered plug-in answers to that
  // name.
  tessel7::AssetPlugin<tessel7::Node> plugin;
  Asset* out = nullptr;
  EXPECT_FALSE(plugin.Create(BString(u"node"), &out));
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(plugin.Create(BString(u"Node"), &out));
  std::unique_ptr<Asset> made(out);
  EXPECT_TRUE(made->TypeOf(u"Node"));
  EXPECT_NE(dynamic_cast<tessel7::Node*>(made.get()), nullptr);
}

TEST_F(GLESPlatformTest, TheStageFactoryMakesADefaultGLESStage) {
  EXPECT_FALSE(m_platform.CreateStage(nullptr));
  tessel7::Stage* stage = nullptr;
  ASSERT_TRUE(m_platform.CreateStage(&stage));
  // The stage belongs to the caller, and this owner deletes it when the test ends.
  std::unique_ptr<tessel7::Stage> owned(stage);
  EXPECT_NE(dynamic_cast<tessel7::GLESStage*>(stage), nullptr);
}

TEST_F(GLESPlatformTest, ExtensionLookupsSearchTheListAsPlainTextIgnoringCase) {
  const tessel7::ICharacterPlugin& textures = *m_platform.GetCharacterPlugins()[1];
  const tessel7::ICharacterPlugin& components = *m_platform.GetCharacterPlugins()[0];
  struct Case {
    const tessel7::ICharacterPlugin* plugin;
    const char16_t* extension;
    bool made;
  };
  // The extension is searched for anywhere in the plug-in's list, not matched against whole
  // entries. So "pg" is found inside "jpg" and "thin" inside "nothing", while "png,gif,bmp" is not
  // found, since the list runs "bmp,jpg,png,gif".
  const Case cases[] = {
      {&textures, u"png", true},  {&textures, u"PNG", true},  {&textures, u"pg", true},
      {&textures, u"", true},     {&textures, u"tga", false}, {&textures, u"png,gif,bmp", false},
      {&components, u"thin", true}, {&components, u"t7", false},
  };
  for (const Case& c : cases) {
    CharacterPtr made;
    EXPECT_EQ(const_cast<tessel7::ICharacterPlugin*>(c.plugin)->CreateForExtension(BString(c.extension), made), c.made)
        << std::string(c.extension, c.extension + std::char_traits<char16_t>::length(c.extension));
    EXPECT_EQ(static_cast<bool>(made), c.made);
  }
}

TEST(PlatformPlugin, MakesTheGLESPlatformByItsExactName) {
  tessel7::PlatformPlugin plugin;
  tessel7::Platform* platform = nullptr;
  EXPECT_FALSE(plugin.Create(BString(u"glesplatform"), &platform));
  EXPECT_EQ(platform, nullptr);
  ASSERT_TRUE(plugin.Create(BString(u"GLESPlatform"), &platform));
  std::unique_ptr<tessel7::Platform> owned(platform);
  auto* gles = dynamic_cast<tessel7::GLESPlatform*>(platform);
  ASSERT_NE(gles, nullptr);
  // Unlike the fixture's platform, one made by the plug-in has nothing registered yet, so
  // RegisterPlugins has to run before it can make assets or characters by name.
  EXPECT_TRUE(gles->GetAssetPlugins().empty() && gles->GetCharacterPlugins().empty())
      << "its plug-ins are registered by the movie";
}

}  // namespace
}  // namespace t7test
