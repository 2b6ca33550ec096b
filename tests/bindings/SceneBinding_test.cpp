// Tests of the script classes of clips, scenes, a node's property attributes and the input objects:
// a scene is a MovieClip to scripts, clip members reach the timeline, property attributes are the
// node's own live properties and assignment copies values, and the keyboard, pointer and key
// record read as their fields.
#include <gtest/gtest.h>

#include "ModuleState.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Keyboard.h"
#include "tessel7/scene/Mouse.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/Scene.h"

namespace {

using bindingtest::ModuleState;

TEST(SceneBinding, AScriptsSceneIsAMovieClipWhoseMembersDriveItsTimeline) {
  ModuleState state;
  tessel7::Scene scene;
  state.Lend(scene, u"scene");
  // The script stops the clip and writes the frame twice, first -4, which reads back unclamped,
  // then 7. The checks after the run therefore see the last write, 7, on the C++ object itself.
  EXPECT_EQ(state.Run("assert(swig_type(scene) == 'tessel7::Scene *')\n"
                      "assert(scene:TypeOf('MovieClip') and scene:TypeOf('Scene'))\n"
                      "assert(scene.IsPlaying and scene:GetPlaying())\n"
                      "scene:stop()\n"
                      "assert(not scene.IsPlaying)\n"
                      "scene.Frame = -4\n"
                      "assert(scene:GetCurrentFrame() == -4)\n"
                      "scene:SetFrameAll(7)\n"
                      "made = Scene()\n"
                      "assert(made.Type == 'Scene' and MovieClip().Type == 'MovieClip')"),
            "");
  EXPECT_FALSE(scene.GetPlaying());
  EXPECT_EQ(scene.GetCurrentFrame(), 7);
  EXPECT_NE(state.Run("scene.IsPlaying = true"), "") << "read-only";
}

TEST(SceneBinding, NodePropertyAttributesAreTheNodesOwnPropertiesAndAssignmentCopiesValues) {
  ModuleState state;
  tessel7::Node a;
  tessel7::Node b;
  int changes = 0;
  struct Counter {
    int* count;
    void Changed() { ++*count; }
  } counter{&changes};
  // Connected before the script runs, so each change the script makes to b's position is counted.
  b.GetPosition().changed.ConnectMember(&counter, &Counter::Changed);
  state.Lend(a, u"a");
  state.Lend(b, u"b");
  // The local p stands for a's live property, so p.x = 5 writes the node. The order matters:
  // a.Position.y = 9 comes after both assignments to b, so b's y would become 9 only if the two
  // nodes shared one property.
  EXPECT_EQ(state.Run("local p = a.Position\n"
                      "p.x = 5\n"
                      "a.Opacity:Set(50)\n"
                      "b.Position = a.Position\n"
                      "b.Position = a.Position\n"
                      "a.Position.y = 9\n"
                      "b.Scale = Vector3Property(Vector3(2, 2, 2))"),
            "");
  // Raw values are fixed point with 16 fraction bits: the script's 5 is stored as 5 << 16, or
  // 327680.
  EXPECT_EQ(a.GetPosition().Get().x.raw(), 5 << 16) << "the script wrote the node's own property";
  EXPECT_EQ(a.GetOpacity().Get().raw(), 50 << 16);
  EXPECT_EQ(b.GetPosition().Get().x.raw(), 5 << 16);
  EXPECT_EQ(b.GetPosition().Get().y.raw(), 0) << "a copy, not the same property";
  // The first assignment moves b from x 0 to x 5 and fires once; the second writes equal values
  // and stays silent.
  EXPECT_EQ(changes, 1) << "the second assignment changed nothing";
  EXPECT_EQ(b.GetScale().Get().z.raw(), 2 << 16);
  EXPECT_NE(state.Run("b.Position = a.Opacity"), "") << "only a property of the same class";
  // The counter is declared after b and so is destroyed before it; disconnecting keeps b's event
  // from holding a pointer to a dead object.
  b.GetPosition().changed.DisconnectMember(&counter, &Counter::Changed);
}

TEST(SceneBinding, ChildListsAreNewListsOfTheChildrensOwnScriptObjects) {
  ModuleState state;
  tessel7::MovieClip clip;
  // The nodes are allocated with new and not deleted here, because attaching them makes them the
  // clip's to delete.
  auto* first = new tessel7::Node();
  auto* second = new tessel7::Node();
  clip.Attach(first);
  clip.Attach(second);
  // Attaching passes the clip the Lua state through its context; the OnDetached call at the end
  // pairs with it.
  ASSERT_TRUE(state.Attach(clip));
  state.Lend(clip, u"clip");
  // Valid indices run from 0 to size - 1, so v[2] on two entries and v[-1] both raise errors.
  // Pushing 5 raises the number itself as the error, not a message. A nil is a legal entry and
  // counts: after the push and v[0] = v[1] the list holds second, second, nil, size 3. On an empty
  // list pop_back does nothing, and front and back give nil.
  EXPECT_EQ(state.Run("local v = clip.Nodes\n"
                      "assert(swig_type(v) == 'std::vector<ostrim::SwigScriptObject > *')\n"
                      "assert(v:size() == 2 and not v:empty() and v:max_size() == 357913941)\n"
                      "assert(swig_type(v[0]) == 'tessel7::Node *' and swig_equals(v[1], v:back()))\n"
                      "assert(swig_equals(clip:GetLuaNodes():front(), v[0]))\n"
                      "local ok, e = pcall(function() return v[2] end)\n"
                      "assert(not ok and e:find('SWIG_IndexError:in vector::__getitem__()', 1, true), e)\n"
                      "ok, e = pcall(function() v[-1] = nil end)\n"
                      "assert(not ok and e:find('__setitem__', 1, true), e)\n"
                      "ok, e = pcall(function() v:push_back(5) end)\n"
                      "assert(not ok and e == 5)\n"
                      "v:push_back(nil); v[0] = v[1]\n"
                      "assert(v:size() == 3 and v[2] == nil and swig_equals(v[0], v[1]))\n"
                      "v:pop_back(); v:clear(); v:pop_back()\n"
                      "assert(v:empty() and v:front() == nil and v:back() == nil)"),
            "");
  EXPECT_EQ(clip.GetChildren().size(), 2u) << "the list is a copy";
  // Detaches while the state still exists, since the clip was attached with it.
  clip.OnDetached();
}

TEST(SceneBinding, TheInputObjectsReadAsTheirFields) {
  ModuleState state;
  tessel7::Mouse mouse;
  mouse.x = 12;
  mouse.y = 34;
  tessel7::Keyboard keyboard;
  state.Lend(mouse, u"mouse");
  state.Lend(keyboard, u"keyboard");
  // The handlers leave their results in the globals downs, code and char, which outlast this run
  // and are read by the last one. Assigning the number 7 to Char stores the string '7'.
  EXPECT_EQ(state.Run("assert(mouse.x == 12 and mouse:GetY() == 34)\n"
                      "downs = 0\n"
                      "mouse.onDown:connect(function(state) downs = downs + state end)\n"
                      "keyboard.onKeyUp:connect(function(key) code = key.Code; char = key.Char end)\n"
                      "local k = Key()\n"
                      "assert(k.Code == 0 and k.Char == '' and k.Repeat == false)\n"
                      "k.Char = 7\n"
                      "assert(k.Char == '7')"),
            "");
  EXPECT_NE(state.Run("mouse.x = 1"), "") << "read-only";
  // The script's handler names only the first argument, so downs goes from 0 to 1 and the point is
  // not looked at.
  mouse.onDown.Fire(1, tessel7::MousePoint{12, 34});
  tessel7::Key key;
  key.Code = 13;
  key.Char = u"\r";
  keyboard.onKeyUp.Fire(key);
  EXPECT_EQ(state.Run("assert(downs == 1 and code == 13 and char == '\\r')"), "");
}

}  // namespace
