// bind_component.cpp - the script classes of components: "Component" (play and stop its clip, the
// clip as its own script object, and a new character by name in the local library or by library
// and name) and "ComponentClip" (a clip made by a script has no character and both flags clear).
// A component made by a script is deleted through its virtual node base when collected.
#include <lua.hpp>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/scene/Component.h"
#include "tessel7/scene/ComponentClip.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using tessel7::Asset;
using tessel7::Component;
using tessel7::ComponentClip;
using tessel7::MovieClip;
using tessel7::Node;
using tessel7::SceneGraphObject;

// The clip's own script object, as it is (nil while the clip is not attached).
int GetComponentClip(lua_State* L) {
  Component& component = *detail::ArgReader<Component&, word::Object>::Read(L, 1);
  component.GetComponentClipLUA().Push(L);
  return 1;
}

using ByName = Call<static_cast<bool (Component::*)(const BString&)>(&Component::SetComponentClipCharacter)>;
using ByLibraryAndName = Call<static_cast<bool (Component::*)(const BString&, const BString&)>(
    &Component::SetComponentClipCharacter)>;

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<Component>(u"Component", u"_p_tessel7__Component", u"tessel7::Component *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<Component>>()
                 .Methods({
                     Method<&Component::Play>(u"play"),
                     Method<&Component::Stop>(u"stop"),
                     Method<&GetComponentClip>(u"GetComponentClip"),
                     Overloaded<ByName, ByLibraryAndName>(u"SetComponentClipCharacter"),
                 }));
  module.Add(ClassTable<ComponentClip>(u"ComponentClip", u"_p_tessel7__ComponentClip", u"tessel7::ComponentClip *")
                 .Bases<MovieClip>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<ComponentClip>>());
  return true;
}();

}  // namespace
