// bind_movieclip.cpp - the script classes of timeline clips: "MovieClip" and the movie's top-level
// clips "Scene" (each scene's scripts see their own as "_root"). Clips made by scripts are the
// script's until it collects them; the tree's clips are borrowed.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Scene.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::MovieClip;
using tessel7::Scene;
using tessel7::SceneGraphObject;

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<MovieClip>(u"MovieClip", u"_p_tessel7__MovieClip", u"tessel7::MovieClip *")
                 .Bases<SceneGraphObject>()
                 .Ancestors<Asset>()
                 .Constructors<Constructor<MovieClip>>()
                 .Methods({
                     Method<&MovieClip::Play>(u"play"),
                     Method<&MovieClip::Stop>(u"stop"),
                     Method<&MovieClip::RequestUpdate>(u"RequestUpdate"),
                     Method<&MovieClip::GetCurrentFrame>(u"GetCurrentFrame"),
                     Method<&MovieClip::SetCurrentFrame>(u"SetCurrentFrame"),
                     Method<&MovieClip::GetLuaNodes>(u"GetLuaNodes"),
                     Method<&MovieClip::GetPlaying>(u"GetPlaying"),
                     Method<&MovieClip::PlayAll>(u"PlayAll"),
                     Method<&MovieClip::StopAll>(u"StopAll"),
                     Method<&MovieClip::SetFrameAll>(u"SetFrameAll"),
                 })
                 .Attributes({
                     Attribute<&MovieClip::GetCurrentFrame, &MovieClip::SetCurrentFrame>(u"Frame")
                         .Note("the timeline's frame, from 1"),
                     Attribute<&MovieClip::GetLuaNodes>(u"Nodes"),
                     Attribute<&MovieClip::GetPlaying>(u"IsPlaying"),
                 }));
  module.Add(ClassTable<Scene>(u"Scene", u"_p_tessel7__Scene", u"tessel7::Scene *")
                 .Bases<MovieClip>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<Scene>>());
  return true;
}();

}  // namespace
