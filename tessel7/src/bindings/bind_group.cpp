// bind_group.cpp - the script classes of the grouping and helper nodes: "Group" (its "FBO" flag,
// read by the next frame's drawing), "Sound" (an asset to scripts: Play and Stop act on the sound
// the node opened, Pause and the state queries always answer false, "Volume" is the node's own
// property object) and "Behavior" (no members of its own). Objects made by the constructors are
// the script's until it collects them.
#include "PropertyAttribute.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/render/Group.h"
#include "tessel7/scene/Behavior.h"
#include "tessel7/scene/Sound.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::Behavior;
using tessel7::Group;
using tessel7::Node;
using tessel7::SceneGraphObject;
using tessel7::Sound;

// Pause, IsPlaying, IsPaused and IsStopped: the sound service tells none of it.
bool NotKnown(Sound&) { return false; }

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<Group>(u"Group", u"_p_tessel7__Group", u"tessel7::Group *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<Group>>()
                 .Methods({
                     Method<&Group::GetFBO>(u"GetFBO"),
                     Method<&Group::SetFBO>(u"SetFBO"),
                 })
                 .Attributes({
                     Attribute<&Group::GetFBO, &Group::SetFBO>(u"FBO"),
                 }));
  module.Add(ClassTable<Sound>(u"Sound", u"_p_tessel7__Sound", u"tessel7::Sound *")
                 .Bases<Asset>()
                 .Constructors<Constructor<Sound>>()
                 .Methods({
                     Method<&Sound::Play>(u"Play"),
                     Method<&Sound::Stop>(u"Stop"),
                     Method<&NotKnown>(u"Pause"),
                     Method<&NotKnown>(u"IsPlaying"),
                     Method<&NotKnown>(u"IsPaused"),
                     Method<&NotKnown>(u"IsStopped"),
                 })
                 .Attributes({
                     PropertyAttribute<&Sound::GetVolume>(u"Volume"),
                 }));
  module.Add(ClassTable<Behavior>(u"Behavior", u"_p_tessel7__Behavior", u"tessel7::Behavior *")
                 .Bases<Asset>()
                 .Constructors<Constructor<Behavior>>());
  return true;
}();

}  // namespace
