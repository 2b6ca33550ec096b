// The script classes driven end to end by the Lua scripts of scripts/, one per family, each run by a
// behaviour of a scene loaded from a file: the values and properties, the utilities, the scene
// graph, the drawing classes, input, selection and locale, and lists. A script defines one function
// per step; the test calls them in order, updating the scene, moving the clock and firing the
// movie's input in between, and checks from here what scripts cannot see (counts of animating
// properties, traces, where the items stand, the engine objects' state after collection).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/text.h"
#include "render/RenderTest.h"
#include "support/CapturedTrace.h"
#include "support/LanguageFile.h"
#include "support/MessagePump.h"
#include "support/SceneWriter.h"
#include "support/ScopedVirtualClock.h"
#include "support/UiDispatcher.h"
#include "support/Utf16File.h"
#include "support/WaveFile.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/SequentialListView.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESText.h"
#include "tessel7/render/Group.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Keyboard.h"
#include "tessel7/scene/Mouse.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "tessel7/scene/Selection.h"

namespace {

using t7test::SceneWriter;

// A component character whose content is one focusable sprite.
void Character(SceneWriter::Element& library, int id, const char16_t* name, const char16_t* content) {
  // The library entry is a clip character whose MovieClip holds a single sprite, named by
  // `content`. `id` is the number a CharacterReference gives to pick this character, so it has to
  // differ from the ids of the library's other characters.
  SceneWriter::Element& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  character.Property(u"LibraryID").Int(u"Value", id);
  character.Property(u"Name").String(u"Value", name);
  SceneWriter::Element& clip = character.Add(u"Object").String(u"Type", u"MovieClip");
  clip.Add(u"Children").Object(u"GLESSprite2D", content).Property(u"Focusable").Bool(u"Value", true);
}

// The scene every script runs in; its behaviour runs `script`, and `more`, when given, adds a
// family's own nodes to the scene's children.
SceneWriter SceneFile(const char16_t* script, const std::function<void(SceneWriter::Element&)>& more) {
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  movie.Property(u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& library = movie.Add(u"LibraryManager").Add(u"Library");
  Character(library, 1, u"badge", u"label");
  Character(library, 2, u"other", u"otherLabel");
  SceneWriter::Element& picture = library.Add(u"Character").String(u"Type", u"GLESTextureCharacter");
  picture.Property(u"LibraryID").Int(u"Value", 3);
  picture.Property(u"Name").String(u"Value", u"picture");
  // Names the file the fixture's constructor writes as pictures/bands.png; the two have to change
  // together.
  picture.Property(u"Path").String(u"Value", u"\\pictures\\bands.png");
  SceneWriter::Element& scene = movie.Add(u"Scene");
  SceneWriter::Element& children = scene.Add(u"Children");
  children.Object(u"GLESSprite2D", u"sprite").Property(u"Focusable").Bool(u"Value", true);
  children.Object(u"GLESText", u"text").Property(u"String").String(u"Value", u"Hello");
  children.Object(u"GLESMask", u"mask");
  SceneWriter::Element& groupChildren = children.Object(u"Group", u"group").Add(u"Children");
  groupChildren.Object(u"GLESSprite2D", u"inner");
  groupChildren.Object(u"GLESText", u"caption");
  // Refers to the character by its number, 1, and not by its name. ListViews does the same, so
  // renumbering the characters means changing both.
  children.Object(u"Component", u"badge").Add(u"CharacterReference").String(u"LibraryName", u"main").Int(u"Value", 1);
  children.Object(u"Sound", u"sound");
  children.Object(u"Sound", u"chime").Property(u"Sound File").String(u"Value", u"\\sounds\\chime.wav");
  children.Object(u"2D Camera", u"flat");
  children.Object(u"3D Camera", u"deep");
  // The family's nodes go in ahead of the driver, which stays the last of the scene's children.
  if (more) more(children);
  SceneWriter::Element& behavior = children.Object(u"Behavior", u"driver");
  // The behaviour has both an inline script, which runs the shared helpers with dofile, and a
  // script file, which is the family's own. The paths have to match the names Load writes under
  // Scripts.
  behavior.Property(u"Script").String(u"Value", u"dofile('/Scripts/common.lua')");
  behavior.Property(u"Script File").String(u"Value", script);
  return writer;
}

// The list family's nodes: a list view inside a mask and a sequential list view, both of the
// "badge" component and 240 x 200 pixels.
void ListViews(SceneWriter::Element& children) {
  // Builds either kind of list view with the same character, duration and viewport, so that the
  // two differ only in their type, their name and the parent they hang under.
  const auto view = [](SceneWriter::Element& parent, const char16_t* type, const char16_t* name) {
    SceneWriter::Element& list = parent.Object(type, name);
    list.Add(u"CharacterReference").String(u"LibraryName", u"main").Int(u"Value", 1);
    list.Property(u"Duration").Int(u"Value", 10000);
    // The sizes are in fixed point with 16 fraction bits: 240 << 16 is 15728640, which stands for
    // 240.0 pixels.
    list.Property(u"Viewport").Words(u"Value", {240 << 16, 200 << 16, 0});
  };
  SceneWriter::Element& window = children.Object(u"GLESMask", u"window");
  window.Property(u"Duration").Int(u"Value", 10000);
  window.Property(u"Rectangle").String(u"Value", u"0, 0, 240, 200");
  view(window.Add(u"Children"), u"ListView", u"list");
  view(children, u"SequentialListView", u"groups");
}

// The fixture owns the virtual clock, the dispatcher and the movie of one test. A test calls Load
// first, as Update, Call and Named all go through m_scene, which is null until then. After that it
// alternates Call, which runs script steps, with Update, clock advances and fired events, and
// checks engine state in between. Lua globals last from one step to the next because every Call
// uses the scene's one Lua state.
class SceneScripts : public t7test::RenderTest {
 protected:
  SceneScripts() {
    // An 8 x 4 picture of two bands.
    WriteFile("pictures/bands.png",
              Encode(Picture24(8, 4, [](int x, int) { return x < 4 ? 0xFF0000u : 0x00FF00u; }), FIF_PNG));
    m_root.Write("strings/extra.xml", t7test::LanguageFile({{u"extra", u"Extra"}}));
    m_root.Write("sounds/chime.wav", t7test::WaveFile(80));
  }

  // Loads the scene, with the family's nodes that `more` adds, and the family's script ("values" is
  // scripts/values.lua, run after scripts/common.lua), and updates it once, which runs the behaviour.
  void Load(const char* family, const std::function<void(SceneWriter::Element&)>& more = nullptr) {
    // Both scripts are copied from the source tree into the test's own root, converted from UTF-8
    // to UTF-16 on the way. The ASSERT in the loop only leaves Load, not the test, which is why
    // tests wrap the call in ASSERT_NO_FATAL_FAILURE.
    for (const std::string name : {"common", family}) {
      std::ifstream file(std::string(T7_BINDING_SCRIPTS) + "/" + name + ".lua", std::ios::binary);
      ASSERT_TRUE(file) << name;
      const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      m_root.Write("Scripts/" + name + ".lua", t7test::Utf16File(platform::Utf8ToUtf16(source)));
    }
    const std::u16string script = u"\\Scripts\\" + platform::Utf8ToUtf16(family) + u".lua";
    m_root.Write("Apps/main.t7", SceneFile(script.c_str(), more).Xml());
    ASSERT_TRUE(m_movie.Load(u"\\Apps\\main.t7", u"en-us", false));
    m_scene = m_movie.GetActiveScene();
    ASSERT_NE(m_scene, nullptr);
    Update();
  }
  // Every update begins a new pass on the same context. Nothing here moves the clock: a test that
  // needs time to pass advances m_clock itself.
  void Update(int times = 1) {
    for (int i = 0; i < times; ++i) {
      m_update.BeginPass();
      m_scene->Update(m_update);
    }
  }
  // Runs the script's step functions in order; "" when all ran, else the first one's error.
  std::string Call(std::initializer_list<const char*> steps) {
    lua_State* L = m_scene->GetLuaState();
    // A step takes no arguments and returns nothing. A name the script doesn't define pushes nil,
    // and calling that fails in lua_pcall too, so a misspelled step shows up as an error and isn't
    // skipped.
    for (const char* step : steps) {
      lua_getglobal(L, step);
      if (lua_pcall(L, 0, 0, 0) != 0) {
        // lua_tostring gives null for an error value that is neither a string nor a number, hence
        // the "?". The text is copied before the pop, since Lua may free the string once it is off
        // the stack.
        std::string message = std::string(step) + ": " + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_pop(L, 1);
        return message;
      }
    }
    return "";
  }
  template <class T>
  T* Named(const char16_t* name) {
    // Gives null both when the name is unknown and when the object is of another type than T, so
    // callers check the result before they use it.
    tessel7::Asset* found = nullptr;
    return m_scene->GetNamespace()->FindObject(name, &found) ? dynamic_cast<T*>(found) : nullptr;
  }

  // Declared first so that it is built before the movie and destroyed after it: the movie lives
  // wholly under virtual time.
  t7test::ScopedVirtualClock m_clock{1000};
  t7test::UiDispatcher m_ui;
  tessel7::Movie m_movie;
  // Belongs to m_movie; set by Load.
  tessel7::MovieClip* m_scene = nullptr;
  tessel7::UpdateContext m_update;
};

TEST_F(SceneScripts, ValuesAndProperties) {
  ASSERT_NO_FATAL_FAILURE(Load("values"));
  EXPECT_EQ(Call({"MakeValues", "EditPicture", "StartAnimations", "ConnectEvents"}), "");
  auto* sprite = Named<tessel7::GLESSprite2D>(u"sprite");
  ASSERT_NE(sprite, nullptr);
  // Read before any update, while both animations the script started are still pending; the six
  // updates that follow have to finish them.
  EXPECT_EQ(sprite->GetPropertyList().AnimationCount(), 2);
  Update(6);
  EXPECT_EQ(sprite->GetPropertyList().AnimationCount(), 0);
  EXPECT_EQ(Call({"CheckAnimations", "CheckEvents", "FreeProperties"}), "");
  Update(3);
  EXPECT_EQ(sprite->GetPropertyList().AnimationCount(), 0) << "properties of scripts count in no node";
  EXPECT_EQ(Call({"StartTimer"}), "");
  const struct {
    uint32_t ms;
    const char* step;
  } timeline[] = {{500, "CheckTimer"}, {250, "RestartTimer"}, {300, "CheckNotYet"}, {250, "CheckRestarted"}};
  // Counted from StartTimer, the steps run at 500, 750, 1050 and 1300 ms. RestartTimer runs at
  // 750, so CheckNotYet comes 300 ms after it and CheckRestarted 550 ms after it.
  for (const auto& moment : timeline) {
    t7test::AdvanceWhilePumping(m_clock, moment.ms);
    // Runs what was queued while the time went by, so that the step sees its effects.
    m_ui.RunOperations();
    EXPECT_EQ(Call({moment.step}), "");
  }
}

TEST_F(SceneScripts, Utilities) {
  ASSERT_NO_FATAL_FAILURE(Load("utilities"));
  EXPECT_EQ(Call({"Addresses"}), "");
  // A full collection between the two calls: KeptParameters runs only after everything Addresses
  // left unreferenced has been collected.
  lua_gc(m_scene->GetLuaState(), LUA_GCCOLLECT, 0);
  EXPECT_EQ(Call({"KeptParameters", "StartStopwatches"}), "");
  m_clock.Advance(500);
  EXPECT_EQ(Call({"StopAndAdvance"}), "");
  m_clock.Advance(500);
  EXPECT_EQ(Call({"ResetAndStart", "ScrollSwitch", "ChildLists"}), "");
}

TEST_F(SceneScripts, SceneGraph) {
  ASSERT_NO_FATAL_FAILURE(Load("scene"));
  EXPECT_EQ(Call({"Names", "NodeState", "ClipsAndComponents"}), "");
  // Drops what was recorded up to here, so that the list below holds only the actions of the
  // Sounds step: exactly one play, then one stop.
  platform::sound::ClearRecorded();
  EXPECT_EQ(Call({"Sounds"}), "");
  std::vector<platform::sound::Action> actions;
  for (const platform::sound::Record& record : platform::sound::Recorded()) actions.push_back(record.action);
  EXPECT_EQ(actions, (std::vector<platform::sound::Action>{platform::sound::Action::kPlay,
                                                           platform::sound::Action::kStop}));
  Update();
  EXPECT_EQ(Call({"Collect", "DropAttached"}), "");
  auto* group = Named<tessel7::Group>(u"group");
  ASSERT_NE(group, nullptr);
  // SceneFile writes no position for the group, so the 3 has to come from the scripts, and has to
  // survive the collection steps before it.
  EXPECT_EQ(group->GetPosition().Get().x.ToInt(), 3);
  Update();
}

TEST_F(SceneScripts, TextSpritesTexturesMasksWindowSpritesCamerasLibrariesAndGroups) {
  ASSERT_NO_FATAL_FAILURE(Load("drawables"));
  auto* text = Named<tessel7::GLESText>(u"text");
  ASSERT_NE(text, nullptr);
  int stringChanges = 0;
  // Connected before the Texts step so that no change is missed. The counter itself is passed as
  // the object, and the unary plus turns the lambda into a plain function pointer.
  text->GetStringProperty().changed.ConnectMember(&stringChanges, +[](int* n, const Bstrlib::BString&) { ++*n; });
  EXPECT_EQ(Call({"Texts"}), "");
  EXPECT_EQ(stringChanges, 0) << "the same text again changes nothing";
  EXPECT_EQ(text->GetFontSize(), 12);
  EXPECT_EQ(Call({"Sprites", "SpritesFromPathsAndLibraries", "Masks", "Cameras", "WindowSprites",
                  "LibrariesAndGroups"}),
            "");
  auto* inner = Named<tessel7::GLESSprite2D>(u"inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->IsTextureSet());
  EXPECT_TRUE(Named<tessel7::GLESSprite2D>(u"sprite")->IsTextureSet());
  Update();
}

TEST_F(SceneScripts, InputSelectionAndLocale) {
  ASSERT_NO_FATAL_FAILURE(Load("input"));
  EXPECT_EQ(Call({"ConnectInput"}), "");
  tessel7::Key key;
  key.Code = 13;
  key.Char = Bstrlib::BString(u"x");
  key.Repeat = true;
  // Fired on the movie's own event, so the script's handler gets exactly the code, character and
  // repeat flag set above.
  m_movie.GetKeyboard()->onKeyDown.Fire(key);
  tessel7::Mouse& mouse = *m_movie.GetMouse();
  // The position is set on the mouse and passed with the event as well, so a handler reads 12, 34
  // from either one.
  mouse.x = 12;
  mouse.y = 34;
  mouse.onDown.Fire(1, tessel7::MousePoint{12, 34});
  EXPECT_EQ(Call({"CheckInput", "ConnectGestures"}), "");
  auto* sprite = Named<tessel7::GLESSprite2D>(u"sprite");
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(sprite->ProcessQuenroGesture(nullptr, 0x119, 1, 7));
  EXPECT_TRUE(sprite->ProcessQuenroGesture(nullptr, 0x119, 2, 9));
  EXPECT_EQ(Call({"CheckGestures", "Focus"}), "");
  // A local the script can see only through the focus. It is on the stack, so the selection has to
  // forget it before the test ends, or it would keep a pointer to a dead object.
  tessel7::SceneGraphObject object;
  object.RegisterScriptInstance(m_scene->GetLuaState(), nullptr);
  ASSERT_TRUE(m_movie.GetSelection()->Focus(&object, tessel7::FocusMovedDirection::None));
  EXPECT_EQ(Call({"CheckObjectFocus"}), "");
  m_movie.GetSelection()->Forget(&object);
  EXPECT_EQ(Call({"Languages"}), "");
  Update();
  EXPECT_EQ(Call({"Collect"}), "");
  Update();
}

TEST_F(SceneScripts, ItemsLayoutsGeneratorsCollectionsListViewsAndScrollPhysics) {
  // Created before the scripts run, for it has to be there when they cause the traces checked
  // below.
  t7test::CapturedTrace trace;
  ASSERT_NO_FATAL_FAILURE(Load("lists", ListViews));
  auto* list = Named<tessel7::ListView>(u"list");
  auto* groups = Named<tessel7::SequentialListView>(u"groups");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(Call({"Collections"}), "");
  EXPECT_TRUE(trace.Contains("VectorNotify::insert: index 99 out of range (count 40)"));
  // With 40 items the last valid index is 39, so 40 is the first that remove turns down. Both bad
  // calls leave a trace and no script error, as Collections still returns "".
  EXPECT_TRUE(trace.Contains("VectorNotify::remove: index 40 out of range (count 40)"));
  EXPECT_EQ(Call({"Generators", "Layouts", "HandOver"}), "");
  Update();
  EXPECT_EQ(list->GetChildren().size(), 5u) << "the items the viewport shows";
  EXPECT_EQ(Call({"CheckItems", "Select", "Jump"}), "");
  Update();
  EXPECT_EQ(Call({"CheckJump"}), "");
  // The items scrolled out wait for the generator's cleanup pass, which runs once the list was idle.
  m_clock.Advance(1100);
  // The cleanup is an operation of the movie's dispatcher, so advancing the clock alone doesn't
  // run it.
  m_movie.GetDispatcher()->RunOperations();
  EXPECT_EQ(Call({"CheckCleanup", "Press"}), "");
  // A finger dragged up 50 pixels every 20 ms, then let go: it pans the list, then flicks it.
  for (int i = 0; i < 3; ++i) {
    // Time moves before each drag so that successive moves are 20 ms apart: 50 pixels in 20 ms is
    // 2.5 pixels per ms, and the three drags cover 150 pixels.
    m_clock.Advance(20);
    EXPECT_EQ(Call({"Drag"}), "");
  }
  m_clock.Advance(20);
  EXPECT_EQ(Call({"Release"}), "");
  // Taken after the release, so that the comparison below measures the glide alone and not the pan
  // before it.
  const float released = list->GetVerticalScrollOffset();
  int frames = 0;
  // The bound turns a list that never comes to rest into a failed check instead of an endless
  // loop.
  for (; frames < 300 && list->IsScrolling(); ++frames) Update();
  EXPECT_LT(frames, 300) << "the glide comes to rest";
  EXPECT_GT(list->GetVerticalScrollOffset(), released) << "the flick glides on";
  EXPECT_EQ(Call({"CheckGlide", "Scripted"}), "");
  Update();
  EXPECT_EQ(groups->GetChildren().size(), 5u) << "the items the script made";
  EXPECT_EQ(Call({"CheckScripted", "Collect"}), "");
  Update(2);
  EXPECT_NE(list->GetLayoutObject(), nullptr) << "the list views keep what they took";
  EXPECT_NE(list->GetGeneratorObject(), nullptr);
  EXPECT_NE(groups->GetLayoutObject(), nullptr);
  EXPECT_NE(groups->GetGeneratorObject(), nullptr);
  EXPECT_EQ(Call({"Replace"}), "");
  Update();
  // Stops the test here if the list is empty, since front() on an empty list is undefined.
  ASSERT_FALSE(list->GetChildren().empty());
  EXPECT_EQ(list->GetChildren().front()->GetPosition().Get().x.ToInt(), 7) << "placed by the path hook";
  EXPECT_EQ(Call({"Grow", "CollectAll"}), "");
  Update();
  // One more than the 40 in the traces above, and read after CollectAll, so the generator still
  // reaches the grown collection once the script's handles are gone.
  EXPECT_EQ(list->GetGeneratorObject()->GetCount(), 41) << "the collection lives on in the generator";
}

}  // namespace
