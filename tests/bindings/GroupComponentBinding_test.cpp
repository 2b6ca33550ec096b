// Tests of the script classes of groups, sounds, behaviours and components: the group's "FBO"
// flag, a sound seen as an asset whose Play and Stop need an opened sound, the component's
// overloads and its clip typed as a component clip, and script-made objects collected through
// their own destructors (a component through its virtual node base).
#include <gtest/gtest.h>

#include "ModuleState.h"
#include "tessel7/render/Group.h"
#include "tessel7/scene/Component.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/MovieClip.h"

namespace {

using bindingtest::ModuleState;

// Run returns the text of a script error, so an empty string means that the asserts in the chunk
// passed. The first chunk owns the objects it makes; the second works on an object of the test.
TEST(GroupComponentBinding, GroupsSoundsAndBehavioursMadeByScripts) {
  ModuleState state;
  // The locals are set to nil before collecting, because they would otherwise keep the three
  // objects reachable until the chunk ends. The volume reads 100 at first and 0 after the
  // assignment, the value of a new FixedProperty.
  EXPECT_EQ(state.Run("local g = Group()\n"
                      "assert(g.Type == 'Group' and g:TypeOf('Node') and g.FBO == false)\n"
                      "g.FBO = true\n"
                      "assert(g:GetFBO())\n"
                      "g:SetFBO(false)\n"
                      "assert(not g.FBO and g.Position.x == 0)\n"
                      "local s = Sound()\n"
                      "assert(swig_type(s) == 'tessel7::Sound *' and s:TypeOf('Node'))\n"
                      "assert(not s:Play() and not s:Stop(), 'nothing opened')\n"
                      "assert(not s:Pause() and not s:IsPlaying() and not s:IsPaused() and not s:IsStopped())\n"
                      "assert(s.Volume:Get() == 100)\n"
                      "s.Volume = FixedProperty()\n"
                      "assert(s.Volume:Get() == 0)\n"
                      "assert(s.Position == nil, 'a sound is an asset to scripts')\n"
                      "local b = Behavior()\n"
                      "assert(b.Type == 'Behavior' and b:TypeOf('Asset'))\n"
                      "g, s, b = nil, nil, nil\n"
                      "collectgarbage() collectgarbage()"),
            "");
  // The group lives on the test's stack, so the script may use it but its collector must not
  // delete it.
  tessel7::Group group;
  state.Lend(group, u"group");
  EXPECT_EQ(state.Run("group.FBO = true"), "");
  EXPECT_TRUE(group.GetFBO());
}

TEST(GroupComponentBinding, ComponentsAndTheirClips) {
  ModuleState state;
  // The component has no parent and no clip here, so both forms of SetComponentClipCharacter
  // answer false, and play and stop must cope with having nothing to act on.
  EXPECT_EQ(state.Run("local c = Component()\n"
                      "assert(c.Type == 'Component' and c:TypeOf('Node') and c:TypeOf('Component'))\n"
                      "assert(c:GetComponentClip() == nil)\n"
                      "assert(c:SetComponentClipCharacter('badge') == false)\n"
                      "assert(c:SetComponentClipCharacter('main', 'badge') == false)\n"
                      "c:play() c:stop()\n"
                      "c.Position.x = 3\n"
                      "local clip = ComponentClip()\n"
                      "assert(clip.Type == 'ComponentClip' and clip:TypeOf('MovieClip'))\n"
                      "c, clip = nil, nil\n"
                      "collectgarbage() collectgarbage()"),
            "");
  // The forms used above take one name or two. Three fit neither, so the error comes from the
  // choice of overload and names the whole set.
  EXPECT_EQ(state.Run("Component():SetComponentClipCharacter('a', 'b', 'c')"),
            "test:1: No matching function for overloaded 'Component_SetComponentClipCharacter'");
  // The dot call puts a Group in the receiver's place. One name does fit an overload, so the
  // message is about argument 1, the receiver, instead.
  EXPECT_EQ(state.Run("local c = Component() c.SetComponentClipCharacter(Group(), 'a')"), "test:1: Invalid argument 1 to 'SetComponentClipCharacter' (Component expected, got Group)");

  tessel7::MovieClip scene;
  ASSERT_TRUE(state.Attach(scene));
  auto* component = new tessel7::Component();
  ASSERT_TRUE(scene.Attach(component));
  // The intrusive_ptr holds its own reference, so the character outlives the call that passes it
  // as a raw pointer.
  boost::intrusive_ptr<tessel7::ComponentClipCharacter> character(new tessel7::ComponentClipCharacter());
  ASSERT_TRUE(component->SetComponentClipCharacter(character.get()));
  state.Lend(*component, u"component");
  // With a character set, the clip is no longer nil. The stop goes to the component and is read
  // back on the clip.
  EXPECT_EQ(state.Run("local clip = component:GetComponentClip()\n"
                      "assert(swig_type(clip) == 'tessel7::ComponentClip *')\n"
                      "assert(clip:GetParent():TypeOf('Component') and clip:TypeOf('ComponentClip'))\n"
                      "component:stop()\n"
                      "assert(not clip.IsPlaying)"),
            "");
}

}  // namespace
