// bind_scene.cpp - the script classes of the scene tree: the name indexes ("INamespace",
// "ObjectNamespace", "LUAObjectNamespace"), "Asset", "SceneGraphObject", "Node", "Library" and the
// movie's focus owner "Selection". A node's transform and opacity properties are its own live
// property objects, borrowed: a script that keeps one reads and animates the node through it;
// assigning another property object copies its value in (the change event fires only on a change). Engine objects that the tree hands out
// (parents, namespaces, events, found objects) are borrowed; objects made by the constructors are
// the script's until it collects them, attached or not. A name lookup answers with the found
// object's own script object, so a node comes back as its own class. Attaching a child that would
// make the tree deeper than the engine walks is a script error.
#include <lua.hpp>

#include <stdexcept>
#include <string>

#include "luart/boundary.h"
#include "PropertyAttribute.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/LUAObjectNamespace.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/ObjectNamespace.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "tessel7/scene/Selection.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::INamespace;
using tessel7::Library;
using tessel7::Movie;
using tessel7::LUAObjectNamespace;
using tessel7::Node;
using tessel7::ObjectNamespace;
using tessel7::SceneGraphObject;
using tessel7::Selection;

// Reads the script's first argument, the object before the colon, as a T. NameOperation, FindName
// and SelectionGetFocus use it because they take the raw Lua state; the functions with typed
// parameters leave their arguments to the binding.
template <class T>
T& Self(lua_State* L) {
  // The reader's pointer is dereferenced at once, with no null test here, so this line relies on
  // the reader to come back only with a real object.
  return *detail::ArgReader<T&, word::Object>::Read(L, 1);
}

// (namespace, name, object): false when the name is neither a string nor a number.
template <bool (INamespace::*Operation)(const char16_t*, Asset*)>
int NameOperation(lua_State* L) {
  // The namespace and the object are read before the name is looked at, so an object argument of
  // the wrong kind meets the reader's check even when the name would have made the answer false
  // anyway.
  INamespace& space = Self<INamespace>(L);
  Asset* object = detail::ArgReader<Asset*, word::Object>::Read(L, 3);
  // Stays false when the operation isn't called, so a script can't tell a name of the wrong kind
  // from an operation that answered false.
  bool result = false;
  // lua_type reports the value's own type without converting it. A missing name is LUA_TNONE and a
  // nil one is LUA_TNIL, so both skip the operation quietly, where FindName refuses them. A number
  // such as 12 passes the test and is used as a name.
  if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER) {
    // A conversion that yields nothing becomes the empty name, which still goes to the operation;
    // only FindName stops at an empty name. The operation gets a pointer into this local string,
    // valid only until the block ends, and no length, so it has to find the end by the terminating
    // zero.
    const std::u16string name = luart::ToUtf16(L, 2).value_or(u"");
    result = (space.*Operation)(name.c_str(), object);
  }
  lua_pushboolean(L, result);
  return 1;
}

// The object registered under the name, as its own class; nil when none (or no name). The whole
// name is compared, not only its hash; a name of another kind than a string or a number is refused.
int FindName(lua_State* L) {
  // The order of steps matters: the namespace is read, then a name of the wrong kind is refused,
  // and only then is the name converted. The conversion below therefore sees nothing but a string
  // or a number.
  INamespace& space = Self<INamespace>(L);
  detail::RefuseOtherThanString(L, 2);
  const std::u16string name = luart::ToUtf16(L, 2).value_or(u"");
  // An empty string and a failed conversion both end here as nil, and the namespace is never
  // asked. Without this test an empty name would go into the lookup with length 0.
  if (name.empty()) {
    lua_pushnil(L);
    return 1;
  }
  // The length goes along with the pointer, so "door" is looked up as 4 UTF-16 units and the
  // lookup need not search for a terminator. Push has to leave exactly one value on the stack,
  // since the function tells Lua that it returns one.
  space.FindName(name.data(), static_cast<int>(name.size())).Push(L);
  return 1;
}

// The depth is tested before anything is linked, so when the exception is thrown the tree is as it
// was. Testing after the attach would leave the script with an error and a tree already too deep.
// When the depth fits, the script gets the answer of Asset::Attach unchanged.
bool Attach(Asset& parent, Asset* child) {
  if (parent.TooDeepFor(child))
    throw std::length_error("Attach: the tree would be deeper than " + std::to_string(Asset::kMaxDepth) + " levels");
  return parent.Attach(child);
}

// What a script detaches and leaves out of every tree goes with the movie it came from. A child
// detached while its parent's list updates leaves when the update ends (the call answers false): it
// is kept all the same.
bool Detach(Asset& parent, Asset* child) {
  // A nil child arrives as a null pointer. It has to be turned away here, because the next lines
  // call methods through it.
  if (child == nullptr) return false;
  // The movie is looked up before the detach, because afterwards the child may no longer lead to
  // one. An attached child names its own movie; for any other child the parent's movie is taken.
  Movie* movie = child->IsAttached() ? child->GetMovie() : parent.GetMovie();
  // Also read before the detach, which may cut this link. It records whether the child really hung
  // under this parent, and that is what tells a postponed detach from a refused one.
  const bool held = child->Above() == &parent;
  const bool detached = parent.Detach(child);
  // Three cases. Detached now: the answer is true and the child is kept. Postponed during an
  // update: the answer is false but held is true, so it is kept too. A child of some other parent:
  // both are false and nothing is recorded, so a mistaken call doesn't hand a foreign child to
  // KeepDetached. Testing only the answer would lose the second case.
  if (detached || held) Movie::KeepDetached(movie, parent, *child);
  return detached;
}

bool TypeOf(Asset& asset, const char16_t* name) { return asset.TypeOf(name); }
bool Focus(SceneGraphObject& object) { return object.Focus(); }
// The form of DumpData without arguments: node:DumpData() does the same as node:DumpData(0). The
// two are joined into one script method by the Overloaded row in Node's table.
bool DumpDataAtLevelZero(Node& node) { return node.DumpData(0); }
// Scripts give only the target. The direction is fixed to None here, so a focus change asked for
// through this method carries no direction of movement. A null target is passed on as it is.
bool SelectionFocus(Selection& selection, Node* target) {
  return selection.Focus(target, tessel7::FocusMovedDirection::None);
}

// Hands out the focused object's own script object instead of wrapping the pointer as a
// SceneGraphObject, so a focused node can be used with Node's members. It works on the Lua state
// directly because the result is either nil or such an object.
int SelectionGetFocus(lua_State* L) {
  SceneGraphObject* focused = Self<Selection>(L).GetFocus();
  // The test must come first, since GetScriptObject is called through the pointer. Each branch
  // pushes exactly one value, which matches the return of 1 below.
  if (focused == nullptr)
    lua_pushnil(L);
  else
    focused->GetScriptObject().Push(L);
  return 1;
}

// The lambda runs once, while the program's static objects are initialised, and the constant
// exists to make that happen. The language doesn't fix the order of such initialisers between
// source files, so nothing here may count on another file's classes being in the table already. An
// exception that escapes from here ends the program.
const bool kRegistered = [] {
  // Must stay a reference: each Add below has to reach the shared module table, and a copy would
  // take the classes with it when the lambda returns.
  SwigModuleTable& module = Tessel7Module();
  // One template body serves both RegisterName and UnregisterName, with the engine's member
  // function as its parameter. Both therefore take the same arguments, and unregistering also
  // reads the object after the name. No constructor is listed, so scripts only meet namespaces
  // that the engine gives them.
  module.Add(ClassTable<INamespace>(u"INamespace", u"_p_tessel7__INamespace", u"tessel7::INamespace *")
                 .Methods({
                     Method<&NameOperation<&INamespace::RegisterName>>(u"RegisterName"),
                     Method<&NameOperation<&INamespace::UnregisterName>>(u"UnregisterName"),
                     Method<&FindName>(u"FindName"),
                 }));
  // Has no rows of its own: the name methods come from INamespace through Bases, and they work
  // because Self reads the object as an INamespace.
  module.Add(ClassTable<ObjectNamespace>(u"ObjectNamespace", u"_p_tessel7__ObjectNamespace",
                                         u"tessel7::ObjectNamespace *")
                 .Bases<INamespace>());
  // Bases names the direct parent and Ancestors the classes above it, here ObjectNamespace and
  // then INamespace. Node follows the same pattern with SceneGraphObject and Asset. A class put in
  // between, or a changed parent, means that both lists have to be changed together.
  module.Add(ClassTable<LUAObjectNamespace>(u"LUAObjectNamespace", u"_p_tessel7__LUAObjectNamespace",
                                            u"tessel7::LUAObjectNamespace *")
                 .Bases<ObjectNamespace>()
                 .Ancestors<INamespace>());
  // Many values appear twice, as methods and as an attribute over the same functions, so
  // asset:SetTag(t) and asset.Tag = t end in the same setter. An attribute given one function has
  // no setter here: Type, Namespace, _parent, the mouse position, InstanceName and the four
  // events. Attach and Detach go through the functions above, so that the depth test and the
  // keeping of detached children can't be bypassed by a script; binding the Asset methods directly
  // would drop both.
  module.Add(ClassTable<Asset>(u"Asset", u"_p_tessel7__Asset", u"tessel7::Asset *")
                 .Constructors<Constructor<Asset>>()
                 .Methods({
                     Method<&Attach>(u"Attach"),
                     Method<&Detach>(u"Detach"),
                     Method<&Asset::GetMovie>(u"GetMovie"),
                     Method<&Asset::GetMovieClip>(u"GetMovieClip"),
                     Method<&TypeOf>(u"TypeOf"),
                     Method<&Asset::EnableUpdate>(u"EnableUpdate"),
                     Method<&Asset::GetVisible>(u"GetVisible"),
                     Method<&Asset::SetVisible>(u"SetVisible"),
                     Method<&Asset::GetNamespace>(u"GetNamespace"),
                     Method<&Asset::GetInFrame>(u"GetInFrame"),
                     Method<&Asset::SetInFrame>(u"SetInFrame"),
                     Method<&Asset::GetDuration>(u"GetDuration"),
                     Method<&Asset::SetDuration>(u"SetDuration"),
                     Method<&Asset::GetParent>(u"GetParent"),
                     Method<&Asset::GetMouseX>(u"GetMouseX"),
                     Method<&Asset::GetMouseY>(u"GetMouseY"),
                     Method<&Asset::GetInstanceName>(u"GetInstanceName"),
                     Method<&Asset::GetTag>(u"GetTag"),
                     Method<&Asset::SetTag>(u"SetTag"),
                 })
                 .Attributes({
                     Attribute<&Asset::GetTypeName>(u"Type"),
                     Attribute<&Asset::GetVisible, &Asset::SetVisible>(u"_visible"),
                     Attribute<&Asset::GetNamespace>(u"Namespace"),
                     Attribute<&Asset::GetInFrame, &Asset::SetInFrame>(u"InFrame"),
                     Attribute<&Asset::GetDuration, &Asset::SetDuration>(u"Duration"),
                     Attribute<&Asset::GetParent>(u"_parent"),
                     Attribute<&Asset::GetMouseX>(u"_xmouse"),
                     Attribute<&Asset::GetMouseY>(u"_ymouse"),
                     Attribute<&Asset::GetInstanceName>(u"InstanceName"),
                     Attribute<&Asset::GetTag, &Asset::SetTag>(u"Tag"),
                     Attribute<&Asset::GetOnLoad_Script>(u"onLoad")
                         .Note("handler(object): it entered its frame span"),
                     Attribute<&Asset::GetOnUpdate>(u"onUpdate")
                         .Note("handler(object): every frame while it is loaded"),
                     Attribute<&Asset::GetOnUnload_Script>(u"onUnload")
                         .Note("handler(object): it left its frame span"),
                     Attribute<&Asset::GetOnDetached_Script>(u"onDetached")
                         .Note("handler(object): it left the scene"),
                 }));
  // Adds key focus to what Asset offers. It needs no Ancestors, because Asset's own table names no
  // base.
  module.Add(ClassTable<SceneGraphObject>(u"SceneGraphObject", u"_p_tessel7__SceneGraphObject",
                                          u"tessel7::SceneGraphObject *")
                 .Bases<Asset>()
                 .Constructors<Constructor<SceneGraphObject>>()
                 .Methods({
                     Method<&Focus>(u"Focus"),
                     Method<&SceneGraphObject::HasFocus>(u"HasFocus"),
                 })
                 .Attributes({
                     Attribute<&SceneGraphObject::GetOnFocusIn>(u"onFocusIn")
                         .Note("handler(object): it took the key focus"),
                     Attribute<&SceneGraphObject::GetOnFocusOut>(u"onFocusOut")
                         .Note("handler(object): it lost the key focus"),
                 }));
  // The five transform and opacity rows use PropertyAttribute with only a getter, because an
  // assignment writes through the property object that the getter reaches; a plain Attribute with
  // one function would give them no setter. Nodes and GetLuaNodes() call the same function. In
  // DumpData the form without arguments stands first and the one with a level second.
  module.Add(ClassTable<Node>(u"Node", u"_p_tessel7__Node", u"tessel7::Node *")
                 .Bases<SceneGraphObject>()
                 .Ancestors<Asset>()
                 .Constructors<Constructor<Node>>()
                 .Methods({
                     Method<&Node::GetFocusable>(u"GetFocusable"),
                     Method<&Node::SetFocusable>(u"SetFocusable"),
                     Method<&Node::GetFocusUpName>(u"GetFocusUpName"),
                     Method<&Node::SetFocusUpName>(u"SetFocusUpName"),
                     Method<&Node::GetFocusDownName>(u"GetFocusDownName"),
                     Method<&Node::SetFocusDownName>(u"SetFocusDownName"),
                     Method<&Node::GetFocusLeftName>(u"GetFocusLeftName"),
                     Method<&Node::SetFocusLeftName>(u"SetFocusLeftName"),
                     Method<&Node::GetFocusRightName>(u"GetFocusRightName"),
                     Method<&Node::SetFocusRightName>(u"SetFocusRightName"),
                     Method<&Node::SetMouseCapture>(u"SetMouseCapture"),
                     Method<&Node::PlayAll>(u"PlayAll"),
                     Method<&Node::StopAll>(u"StopAll"),
                     Method<&Node::SetFrameAll>(u"SetFrameAll"),
                     Method<&Node::MoveAssetToEnd>(u"MoveAssetToEnd"),
                     Method<&Node::MoveAssetToBeginning>(u"MoveAssetToBeginning"),
                     Method<&Node::GetLuaNodes>(u"GetLuaNodes"),
                     Method<&Node::OnDumpData>(u"OnDumpData"),
                     Overloaded<Call<&DumpDataAtLevelZero>, Call<&Node::DumpData>>(u"DumpData"),
                 })
                 .Attributes({
                     PropertyAttribute<&Node::GetPosition>(u"Position"),
                     PropertyAttribute<&Node::GetRotation>(u"Rotation"),
                     PropertyAttribute<&Node::GetScale>(u"Scale"),
                     PropertyAttribute<&Node::GetCenter>(u"Center"),
                     PropertyAttribute<&Node::GetOpacity>(u"Opacity"),
                     Attribute<&Node::GetLuaNodes>(u"Nodes"),
                     Attribute<&Node::GetFocusable, &Node::SetFocusable>(u"Focusable"),
                     Attribute<&Node::GetFocusUpName, &Node::SetFocusUpName>(u"FocusUpName"),
                     Attribute<&Node::GetFocusDownName, &Node::SetFocusDownName>(u"FocusDownName"),
                     Attribute<&Node::GetFocusLeftName, &Node::SetFocusLeftName>(u"FocusLeftName"),
                     Attribute<&Node::GetFocusRightName, &Node::SetFocusRightName>(u"FocusRightName"),
                     Attribute<&Node::GetOnMouseDown>(u"onMouseDown")
                         .Note("handler(node): the pointer went down, on the node or not, unless a node in front "
                               "handled the press"),
                     Attribute<&Node::GetOnMouseMove>(u"onMouseMove")
                         .Note("handler(node): the pointer moved, anywhere"),
                     Attribute<&Node::GetOnMouseUp>(u"onMouseUp")
                         .Note("handler(node): the pointer came up, on the node or not, unless a node in front "
                               "handled the release"),
                     Attribute<&Node::GetOnPress>(u"onPress")
                         .Note("handler(node, handled): the pointer went down on the node; handled.value = true "
                               "keeps the press from the nodes behind"),
                     Attribute<&Node::GetOnRelease>(u"onRelease")
                         .Note("handler(node, handled): the pointer came up on the node it went down on"),
                     Attribute<&Node::GetOnReleaseOutside>(u"onReleaseOutside")
                         .Note("handler(node, handled): it came up elsewhere after going down on the node"),
                     Attribute<&Node::GetOnRollOver>(u"onRollOver")
                         .Note("handler(node): the pointer came onto the node"),
                     Attribute<&Node::GetOnRollOut>(u"onRollOut")
                         .Note("handler(node): the pointer left the node"),
                     Attribute<&Node::GetOnKeyDown>(u"onKeyDown")
                         .Note("handler(node, key, handled): a key went down while the node holds the focus (a Key: "
                               "Code, Char, Repeat); keys not handled go on to its ancestors"),
                     Attribute<&Node::GetOnKeyUp>(u"onKeyUp")
                         .Note("handler(node, key, handled): a key came up, as onKeyDown"),
                     Attribute<&Node::GetOnQuenroGesture>(u"onQuenroGesture")
                         .Note("handler(message, handled): a gesture message (a WMMessage) offered to the node"),
                 }));
  // Scripts can make a Library and pass it on, but this table gives it no methods, attributes or
  // base class.
  module.Add(ClassTable<Library>(u"Library", u"_p_tessel7__Library", u"tessel7::Library *")
                 .Constructors<Constructor<Library>>());
  // Both focus methods go through the functions above. GetFocus answers with whatever
  // SceneGraphObject holds the focus, while Focus takes a Node, so a plain SceneGraphObject that
  // took the focus by its own Focus method is not of the type that this Focus accepts.
  module.Add(ClassTable<Selection>(u"Selection", u"_p_tessel7__Selection", u"tessel7::Selection *")
                 .Note("In a scene the global `Selection` is the movie's focus owner, a ready object, not this "
                       "constructor.")
                 .Constructors<Constructor<Selection>>()
                 .Methods({
                     Method<&SelectionGetFocus>(u"GetFocus"),
                     Method<&SelectionFocus>(u"Focus"),
                 })
                 .Attributes({
                     Attribute<&Selection::GetOnFocusChange>(u"onFocusChange")
                         .Note("handler(losing, gaining, cancel): the objects that lose and take the key focus (nil "
                               "for none); cancel.value = true keeps the focus where it is"),
                 }));
  return true;
}();

}  // namespace
