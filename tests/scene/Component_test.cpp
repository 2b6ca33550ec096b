// Tests of components placed from a movie's library: the clip is made from the character and
// attached with its scripts in the scene's state and name index, or in its own with "Smart
// Component"; it updates under the component; replacing the character swaps the content at once
// (also from a slot of the old content) and reports names that resolve to nothing (or to a
// character of another type) as failures, the old content gone all the same; the component's
// update event comes after its content's and it joins no input list; a visitor sees it as a
// component; content from another file's library belongs to that file; focus offered to the
// component goes into its clip; and a character whose content includes itself stops at the nesting
// limit.
#include "tessel7/scene/Component.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "luart/limits.h"
#include "support/CapturedTrace.h"
#include "support/SceneWriter.h"
#include "support/SeededRegistry.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/ComponentClip.h"
#include "tessel7/scene/IVisitor.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Selection.h"
#include "tessel7/script/LuaStatePool.h"

namespace t7test {
namespace {

using tessel7::Asset;
using tessel7::Component;
using tessel7::ComponentClip;
using tessel7::Movie;
using tessel7::MovieClip;

SceneWriter::Element& Property(SceneWriter::Element& object, const char16_t* name) {
  return object.Add(u"Property").String(u"Name", name);
}

// A component character whose content is one sprite with an instance name and a script.
void Character(SceneWriter::Element& library, int id, const char16_t* name, const char16_t* content,
               const std::u16string& script) {
  SceneWriter::Element& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  Property(character, u"LibraryID").Int(u"Value", id);
  Property(character, u"Name").String(u"Value", name);
  SceneWriter::Element& clip = character.Add(u"Object").String(u"Type", u"MovieClip");
  Property(clip, u"Default Focus").String(u"Value", content);
  SceneWriter::Element& node = clip.Add(u"Children").Add(u"Object").String(u"Type", u"GLESSprite2D");
  Property(node, u"Instance Name").String(u"Value", content);
  Property(node, u"Focusable").Bool(u"Value", true);
  Property(node, u"Script").String(u"Value", script);
}

SceneWriter::Element& PlaceComponent(SceneWriter::Element& children, const char16_t* name, int id,
                                     const char16_t* library = u"main") {
  SceneWriter::Element& component = children.Add(u"Object").String(u"Type", u"Component");
  Property(component, u"Instance Name").String(u"Value", name);
  component.Add(u"CharacterReference").String(u"LibraryName", library).Int(u"Value", id);
  return component;
}

// Characters 1 "badge" and 2 "other", a texture character 3 "picture", and 4 "loop" whose content
// is a component of itself; the scene places the components given. The file may reference another.
SceneWriter MovieFile(const std::function<void(SceneWriter::Element&)>& placeComponents,
                      const std::u16string& reference = u"") {
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  Property(movie, u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& manager = movie.Add(u"LibraryManager");
  if (!reference.empty()) manager.Add(u"LibraryReference").String(u"Path", reference);
  SceneWriter::Element& library = manager.Add(u"Library");
  Character(library, 1, u"badge", u"label",
            u"count = (count or 0) + 1 labelThis = this.InstanceName seenFromBadge = tostring(sceneSecret)");
  Character(library, 2, u"other", u"otherLabel", u"otherRan = 'yes'");
  SceneWriter::Element& picture = library.Add(u"Character").String(u"Type", u"GLESTextureCharacter");
  Property(picture, u"LibraryID").Int(u"Value", 3);
  Property(picture, u"Name").String(u"Value", u"picture");
  SceneWriter::Element& loop = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  Property(loop, u"LibraryID").Int(u"Value", 4);
  Property(loop, u"Name").String(u"Value", u"loop");
  PlaceComponent(loop.Add(u"Object").String(u"Type", u"MovieClip").Add(u"Children"), u"inner", 4);
  SceneWriter::Element& scene = movie.Add(u"Scene");
  Property(scene, u"Script").String(u"Value", u"sceneSecret = 'scene'");
  placeComponents(scene.Add(u"Children"));
  return writer;
}

class ComponentTest : public ::testing::Test {
 protected:
  void Load(const SceneWriter& writer) {
    m_registry.Root().Write("Apps/main.t7", writer.Xml());
    ASSERT_TRUE(m_movie.Load(u"\\Apps\\main.t7", u"en-us", false));
    m_scene = m_movie.GetActiveScene();
  }
  void Update() {
    m_update.BeginPass();
    m_scene->Update(m_update);
  }
  Component* Named(const char16_t* name) { return dynamic_cast<Component*>(Find(m_scene, name)); }
  static Asset* Find(Asset* root, const char16_t* name) {
    Asset* found = nullptr;
    return root->GetNamespace() != nullptr && root->GetNamespace()->FindObject(name, &found) ? found : nullptr;
  }
  // A global of the state as text ("nil" when absent).
  static std::string Global(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    std::string text = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_pop(L, 1);
    return text;
  }
  std::string SceneGlobal(const char* name) { return Global(m_scene->GetLuaState(), name); }

  SeededRegistry m_registry;
  Movie m_movie;
  MovieClip* m_scene = nullptr;
  tessel7::UpdateContext m_update;
};

TEST_F(ComponentTest, AComponentPlacedFromALibraryAttachesItsClipWithItsScripts) {
  Load(MovieFile([](SceneWriter::Element& children) {
    PlaceComponent(children, u"plain", 1);
    Property(PlaceComponent(children, u"smart", 1), u"Smart Component").Bool(u"Value", true);
  }));
  Component* plain = Named(u"plain");
  Component* smart = Named(u"smart");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(smart, nullptr);
  auto* clip = dynamic_cast<ComponentClip*>(plain->GetComponentClip());
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->IsAttached());
  EXPECT_EQ(clip->GetParent(), static_cast<Asset*>(plain));
  EXPECT_EQ(clip->GetLibrary(), m_movie.GetLibrary());
  ASSERT_EQ(clip->GetChildren().size(), 1u);
  EXPECT_EQ(Find(m_scene, u"label"), clip->GetChildren()[0]) << "a plain clip names into the scene's index";

  Update();
  EXPECT_EQ(SceneGlobal("labelThis"), "label");
  EXPECT_EQ(SceneGlobal("seenFromBadge"), "scene");
  EXPECT_EQ(SceneGlobal("count"), "1") << "the smart clip's script ran elsewhere";
  EXPECT_EQ(clip->GetDisplayList(), (tessel7::DisplayList{clip->GetChildren()[0]}));

  MovieClip* smartClip = smart->GetComponentClip();
  ASSERT_NE(smartClip->GetLuaState(), nullptr);
  EXPECT_NE(smartClip->GetLuaState(), m_scene->GetLuaState());
  EXPECT_EQ(Global(smartClip->GetLuaState(), "count"), "1");
  EXPECT_EQ(Global(smartClip->GetLuaState(), "seenFromBadge"), "nil") << "scene globals are not seen";
  EXPECT_EQ(Find(smartClip, u"label"), smartClip->GetChildren()[0]);

  smart->SetVisible(false);
  Update();
  EXPECT_FALSE(smartClip->GetChildren()[0]->GetEffectiveVisibility()) << "hiding the component hides its content";
  EXPECT_TRUE(clip->GetChildren()[0]->GetEffectiveVisibility());
}

TEST_F(ComponentTest, ReplacingTheCharacterSwapsTheContentAndReportsWhatDidNotResolve) {
  Load(MovieFile([](SceneWriter::Element& children) { PlaceComponent(children, u"plain", 1); }));
  Component* plain = Named(u"plain");
  ASSERT_NE(plain, nullptr);
  Update();
  ASSERT_NE(Find(m_scene, u"label"), nullptr);

  EXPECT_TRUE(plain->SetComponentClipCharacter(u"other"));
  EXPECT_EQ(Find(m_scene, u"label"), nullptr) << "the old content left the scene's index";
  ASSERT_NE(Find(m_scene, u"otherLabel"), nullptr) << "the new content is attached at once";
  Update();
  EXPECT_EQ(SceneGlobal("otherRan"), "yes");

  // A name that resolves to nothing is a failure, and the content goes all the same: an unknown
  // name keeps the character, so its content is made afresh; an empty name, a negative id or a
  // character of another type clears it, and no content is left.
  const struct {
    std::function<bool(Component*)> set;
    bool keepsCharacter;
  } failures[] = {
      {[](Component* c) { return c->SetComponentClipCharacter(u"nosuch"); }, true},
      {[](Component* c) { return c->SetComponentClipCharacter(u"main", 99); }, true},
      {[](Component* c) { return c->SetComponentClipCharacter(u"elsewhere", u"badge"); }, true},
      {[](Component* c) { return c->SetComponentClipCharacter(u""); }, false},
      {[](Component* c) { return c->SetComponentClipCharacter(u"main", -1); }, false},
      {[](Component* c) { return c->SetComponentClipCharacter(u"", u"badge"); }, false},
      {[](Component* c) { return c->SetComponentClipCharacter(u"main", u"picture"); }, false},
  };
  for (size_t i = 0; i < std::size(failures); ++i) {
    SCOPED_TRACE(i);
    // As a script's call: the old content is freed only as the call returns.
    const ostrim::DeferredDelete::Scope call;
    ASSERT_TRUE(plain->SetComponentClipCharacter(u"other"));
    MovieClip* content = plain->GetComponentClip();
    tessel7::ComponentClipCharacter* character = plain->GetCharacter();
    CapturedTrace trace;
    EXPECT_FALSE(failures[i].set(plain));
    EXPECT_FALSE(content->IsAttached()) << "the old content is detached";
    if (failures[i].keepsCharacter) {
      EXPECT_EQ(plain->GetCharacter(), character);
      ASSERT_NE(plain->GetComponentClip(), nullptr);
      EXPECT_NE(plain->GetComponentClip(), content);
      EXPECT_TRUE(plain->GetComponentClip()->IsAttached());
      EXPECT_NE(Find(m_scene, u"otherLabel"), nullptr);
    } else {
      EXPECT_EQ(plain->GetComponentClip(), nullptr);
      EXPECT_EQ(Find(m_scene, u"otherLabel"), nullptr);
    }
    Update();
  }
  CapturedTrace trace;
  EXPECT_FALSE(plain->SetComponentClipCharacter(u"main", u"picture")) << "a texture is never made into a clip";
  EXPECT_TRUE(trace.Contains("spCharacter->TypeOf(TCharacter::GetType())"));

  // From a slot of the content itself: the old clip stays alive until the pass is over.
  EXPECT_TRUE(plain->SetComponentClipCharacter(u"main", 1));
  ASSERT_EQ(m_scene->GetLuaState() != nullptr, true);
  ASSERT_EQ(luaL_dostring(m_scene->GetLuaState(),
                          "label.onUpdate:connect(function() plain:SetComponentClipCharacter('other') end)"),
            0);
  Update();
  EXPECT_NE(Find(m_scene, u"otherLabel"), nullptr);
  Update();
  Update();
}

TEST_F(ComponentTest, TheComponentsUpdateEventFollowsItsContentAndItListensToNoInput) {
  Load(MovieFile([](SceneWriter::Element& children) { PlaceComponent(children, u"plain", 1); }));
  Component* plain = Named(u"plain");
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(luaL_dostring(m_scene->GetLuaState(),
                          "order = ''\n"
                          "label.onUpdate:connect(function() order = order .. 'content ' end)\n"
                          "plain.onUpdate:connect(function() order = order .. 'component ' end)\n"
                          "plain.onQuenroGesture:connect(function() end)\n"
                          "plain.onPress:connect(function() end)\n"
                          "plain.onMouseUp:connect(function() end)"),
            0);
  Update();
  EXPECT_EQ(SceneGlobal("order"), "content component ");
  for (const std::list<tessel7::Node*>* listeners :
       {&m_movie.GetMouseListeners(), &m_movie.GetSwipeListeners(), &m_movie.GetGestureListeners()})
    EXPECT_EQ(std::count(listeners->begin(), listeners->end(), static_cast<tessel7::Node*>(plain)), 0);
}

TEST(ComponentVisitTest, AVisitorTellsAComponentFromOtherAssets) {
  struct Recorder : tessel7::IVisitor {
    std::vector<std::pair<std::string, Asset*>> seen;
    void Visit(Component* component) override { seen.emplace_back("component", component); }
    void Visit(Asset* asset) override { seen.emplace_back("asset", asset); }
  } recorder;
  Component component;
  tessel7::Node node;
  static_cast<Asset&>(component).Visit(&recorder);
  static_cast<Asset&>(node).Visit(&recorder);
  component.Visit(nullptr);
  node.Visit(nullptr);
  EXPECT_EQ(recorder.seen, (std::vector<std::pair<std::string, Asset*>>{{"component", &component}, {"asset", &node}}));
}

TEST_F(ComponentTest, AComponentFromAnotherFilesLibraryBelongsToThatFile) {
  m_registry.Root().Write("Apps/Shared/Widgets.t7", MovieFile([](SceneWriter::Element&) {}).Xml());
  Load(MovieFile([](SceneWriter::Element& children) { PlaceComponent(children, u"remote", 2, u"widgets"); },
                 u"Shared\\Widgets.t7"));
  Component* remote = Named(u"remote");
  ASSERT_NE(remote, nullptr);
  auto* clip = dynamic_cast<ComponentClip*>(remote->GetComponentClip());
  ASSERT_NE(clip, nullptr);
  Movie* own = clip->GetOwnMovie();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &m_movie);
  EXPECT_EQ(clip->GetLibrary(), own->GetLibrary()) << "names inside the content resolve in its own file";
  Update();
  EXPECT_EQ(SceneGlobal("otherRan"), "yes");
}

TEST_F(ComponentTest, FocusOfferedToAComponentGoesIntoItsClip) {
  Load(MovieFile([](SceneWriter::Element& children) { PlaceComponent(children, u"plain", 1); }));
  Component* plain = Named(u"plain");
  ASSERT_FALSE(plain->GetFocusable());
  EXPECT_TRUE(plain->Focus());
  Asset* label = Find(m_scene, u"label");
  EXPECT_EQ(static_cast<Asset*>(m_movie.GetSelection()->GetFocus()), label);
  EXPECT_EQ(static_cast<Asset*>(m_scene->GetFocusChild()), static_cast<Asset*>(plain))
      << "above the component the focus is the component's";
}

// A component's clip is its component's, attached or not: no other parent takes it, and the
// component is never attached inside its own content, which would make it its own ancestor (and
// every walk up from it endless) and its own owner.
TEST_F(ComponentTest, AComponentIsNeverAttachedInsideItsOwnClipNorItsClipElsewhere) {
  Load(MovieFile([](SceneWriter::Element& children) { PlaceComponent(children, u"plain", 1); }));
  Component* plain = Named(u"plain");
  ASSERT_NE(plain, nullptr);
  MovieClip* clip = plain->GetComponentClip();
  ASSERT_EQ(clip->GetChildren().size(), 1u);
  tessel7::Node* label = clip->GetChildren()[0];
  ASSERT_TRUE(m_scene->Detach(plain));
  ASSERT_FALSE(clip->IsAttached()) << "the clip left with its component";

  EXPECT_FALSE(label->Attach(plain)) << "into its own content";
  EXPECT_FALSE(clip->Attach(plain)) << "into its own clip";
  EXPECT_FALSE(m_scene->Attach(clip)) << "the clip elsewhere";
  EXPECT_EQ(label->Topmost(), static_cast<Asset*>(plain));

  ASSERT_TRUE(m_scene->Attach(plain));
  EXPECT_TRUE(clip->IsAttached());
  EXPECT_EQ(label->Topmost(), static_cast<Asset*>(m_scene));
  ASSERT_TRUE(m_scene->Detach(plain));
  EXPECT_FALSE(label->IsAttached()) << "detaching ends";
  ASSERT_TRUE(m_scene->Attach(plain));
}

// A tree a script builds apart attaches what it holds as it grows, and again as it moves into the
// scene: the state a smart component's clip took for the old place closes as it takes the new one.
TEST_F(ComponentTest, AClipBuiltApartGivesUpTheStateItTookThereWhenItsTreeMovesIn) {
  Load(MovieFile([](SceneWriter::Element& children) {
    Property(PlaceComponent(children, u"smart", 1), u"Smart Component").Bool(u"Value", true);
  }));
  Component* smart = Named(u"smart");
  ASSERT_NE(smart, nullptr);
  Update();
  ASSERT_TRUE(m_scene->Detach(smart));
  LuaStatePool::Destroy();  // every state taken from here on is made, and counted
  const auto inUse = [this] {
    lua_gc(m_scene->GetLuaState(), LUA_GCCOLLECT, 0);
    return luart::MemoryInUse();
  };
  const size_t before = inUse();

  auto* apart = new tessel7::Node();
  ASSERT_TRUE(apart->Attach(smart));
  MovieClip* clip = smart->GetComponentClip();
  EXPECT_NE(clip->GetLuaState(), nullptr);
  auto* outer = new tessel7::Node();
  ASSERT_TRUE(outer->Attach(apart));
  ASSERT_TRUE(m_scene->Attach(outer));
  lua_State* inScene = clip->GetLuaState();
  ASSERT_NE(inScene, nullptr);
  EXPECT_NE(inScene, m_scene->GetLuaState()) << "a smart component's clip has a state of its own";
  Update();
  EXPECT_EQ(Global(inScene, "labelThis"), "label") << "its scripts run in it";

  ASSERT_TRUE(m_scene->Detach(outer));
  delete outer;
  // The nodes' own memory, counted as they loaded, goes with them: what is held is no more than before.
  EXPECT_LE(inUse(), before) << "every state the clip took is closed";
}

// However a tree came to be broken, every walk up it (the flags, the focus, the ancestors, its top)
// ends: here two nodes were each attached under the other through their contexts alone.
TEST(ParentWalks, AWalkUpATreeWhoseParentsRunInACircleEnds) {
  tessel7::Node first, second;
  tessel7::ObjectContext context;
  context.m_pParent = &second;
  first.OnAttached(context);
  context.m_pParent = &first;
  second.OnAttached(context);
  EXPECT_TRUE(first.IsUpdateEnabled());
  EXPECT_TRUE(first.IsInputEnabled());
  EXPECT_TRUE(first.CalculateImmediateVisibility());
  EXPECT_EQ(first.FindAncestor(u"MovieClip"), nullptr);
  EXPECT_NE(first.Topmost(), nullptr);
  EXPECT_TRUE(first.OnDetached());
  EXPECT_TRUE(second.OnDetached());
}

TEST_F(ComponentTest, AComponentThatIncludesItselfStopsAtTheNestingLimit) {
  CapturedTrace trace;
  ProblemTally::Reset();
  Load(MovieFile([](SceneWriter::Element& children) { PlaceComponent(children, u"outer", 4); }));
  Update();
  int depth = 0;
  for (Component* level = Named(u"outer"); level != nullptr; ++depth) {
    MovieClip* clip = level->GetComponentClip();
    level = clip != nullptr && clip->IsAttached() && !clip->GetChildren().empty()
                ? dynamic_cast<Component*>(clip->GetChildren()[0])
                : nullptr;
  }
  EXPECT_EQ(depth, Component::kMaxNesting + 1);
  EXPECT_TRUE(trace.Contains("nest more than 16 deep")) << trace.Text();
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kComponentTooDeep), 1) << "the run's summary counts it";
}

}  // namespace
}  // namespace t7test
