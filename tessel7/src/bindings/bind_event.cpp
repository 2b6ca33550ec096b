// bind_event.cpp - the script classes of events and of event out-parameters.
// "ILuaEvent" is the script face of every engine event: connect and disconnect a function (with an
// optional context value, passed to it first), and ask whether the event fires and how many slots
// it has. The out-parameter classes ("out_param_bool", "out_paramfloat", "out_paramVector3F",
// "out_paramIListItemp", "out_paramNodep", "out_paramVector3", "out_paramRectFProperty") read and
// write the firing code's variable through "get", "set" and "value" while the call that received
// them runs; afterwards the call scope has expired them, and every use is an "Invalid argument 1".
// What a holder hands out that designates the variable itself (the vectors, the property, the item
// and node slots) expires with it. The node slot's type "tessel7::Node **" takes, like "tessel7::Node *",
// the pointer-to-pointer types of the node's script-side derived classes; no wrapper names those,
// so they have no display name.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/HandedOverItems.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/SequentialListView.h"
#include "tessel7/render/GLESMask.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/render/GLESPerspectiveCamera.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESText.h"
#include "tessel7/render/Group.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/RectFProperty.h"
#include "tessel7/script/detail/ILuaEvent.h"
#include "tessel7/script/detail/LuaCallScope.h"
#include "tessel7/script/out_param.h"
#include "tessel7/windows/CWindowSprite.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using ostrim::LuaObjectRef;
using ostrim::detail::ILuaEvent;
using ostrim::detail::LuaCallScope;
using tessel7::IListItem;
using tessel7::Node;

constexpr auto kConnect = static_cast<void (ILuaEvent::*)(LuaObjectRef)>(&ILuaEvent::connect);
constexpr auto kConnectWithContext = static_cast<void (ILuaEvent::*)(LuaObjectRef, LuaObjectRef)>(&ILuaEvent::connect);
constexpr auto kDisconnect = static_cast<void (ILuaEvent::*)(LuaObjectRef)>(&ILuaEvent::disconnect);
constexpr auto kDisconnectWithContext =
    static_cast<void (ILuaEvent::*)(LuaObjectRef, LuaObjectRef)>(&ILuaEvent::disconnect);

// The pointer-to-pointer type of T, listed among those of its ancestors.
template <class T, class... Ancestors>
std::unique_ptr<SwigTypeBinding> PointerToPointer(const char16_t* typeName, const char16_t* displayName = nullptr) {
  auto type = PlainType<T*>(typeName, displayName);
  (type->AddAncestor(&TypeSlot<Ancestors*>::type, nullptr, false), ...);
  return type;
}

// Argument 1 of a holder's wrapper: the holder ("Invalid argument 1" otherwise).
template <class T>
const out_param<T>& Holder(lua_State* L) {
  return *ostrim::swig::detail::ArgReader<const out_param<T>&, word::Object>::Read(L, 1);
}

// Pushes `pointer` (the firing code's variable) as a borrowed object of `type` that expires with
// the holder at argument 1.
int PushExpiringWithHolder(lua_State* L, void* pointer, SwigTypeInfo* type) {
  SwigPushObject(L, pointer, type, 0, nullptr, nullptr);
  LuaCallScope::ExpireWith(L, -1, 1);
  return 1;
}

// The holder's variable itself, as an object of its own class (the answer vector: writing its
// fields writes the answer), or, for a pointer variable, its address: an object without members
// that scripts only pass back.
template <class T>
int GetVariable(lua_State* L) {
  return PushExpiringWithHolder(L, Holder<T>(L).m_pValue, TypeSlot<T>::type);
}

// Stores a node (nil stores null); the script keeps its object.
int SetNode(lua_State* L) {
  const out_param<Node*>& holder = Holder<Node*>(L);
  void* node = SwigMustGetPointer(L, 2, TypeSlot<Node>::type, 0, 2, u"out_paramNodep_set");
  holder.set(static_cast<Node*>(node));
  return 0;
}

// A property takes another's value through its own assignment, which announces a change.
void AssignProperty(const out_param<RectFProperty>& holder, const RectFProperty& value) {
  holder.m_pValue->Set(value);
}

// Stores an item (nil stores null). The firing code takes the item over, so a script-owned item
// stops being the script's: collecting the script object must not delete it a second time. The
// firing code is told of it, to let it go if it ends up unused.
int SetItem(lua_State* L) {
  const out_param<IListItem*>& holder = Holder<IListItem*>(L);
  const SwigObject* handle = SwigObjectAt(L, 2);
  const bool owned = handle != nullptr && handle->own != 0;
  const ostrim::LifeRef life(SwigLifeAt(L, 2));
  auto* item = static_cast<IListItem*>(
      SwigMustGetPointer(L, 2, TypeSlot<IListItem>::type, kSwigDisown, 2, u"out_paramIListItemp_set"));
  if (owned && item != nullptr) tessel7::NoteHandedOver(holder.m_pValue, item, life);
  holder.set(item);
  return 0;
}

// One holder class; "value" reads through `get` and writes through `set`.
template <class T>
std::unique_ptr<SwigTypeBinding> OutParam(const char16_t* scriptName, const char16_t* typeName,
                                          const char16_t* displayName, lua_CFunction get, lua_CFunction set) {
  return ClassTable<out_param<T>>(scriptName, typeName, displayName)
      .Methods({{u"get", get, false}, {u"set", set, false}})
      .Attributes({{u"value", get, set}});
}

template <class T>
std::unique_ptr<SwigTypeBinding> ValueOutParam(const char16_t* scriptName, const char16_t* typeName,
                                               const char16_t* displayName) {
  return OutParam<T>(scriptName, typeName, displayName, &Call<&out_param<T>::get>::Guarded,
                     &Call<&out_param<T>::set>::Guarded);
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<ILuaEvent>(u"ILuaEvent", u"_p_ostrim__detail__ILuaEvent", u"ostrim::detail::ILuaEvent *")
                 .Methods({
                     Overloaded<Call<kConnect, Arg<2, word::Function>>,
                                Call<kConnectWithContext, Arg<2, word::Function>>>(u"connect"),
                     Overloaded<Call<kDisconnect, Arg<2, word::Function>>,
                                Call<kDisconnectWithContext, Arg<2, word::Function>>>(u"disconnect"),
                     Method<&ILuaEvent::IsCalling>(u"IsCalling"),
                     Method<&ILuaEvent::GetConnectedCount>(u"GetConnectedCount"),
                 })
                 .Attributes({
                     Attribute<&ILuaEvent::IsCalling>(u"calling"),
                     Attribute<&ILuaEvent::GetConnectedCount>(u"count"),
                 }));
  module.Add(ValueOutParam<bool>(u"out_param_bool", u"_p_out_paramTbool_t", u"out_param<bool > *"));
  module.Add(ValueOutParam<float>(u"out_paramfloat", u"_p_out_paramTfloat_t", u"out_param<float > *"));
  module.Add(OutParam<Vector3F>(u"out_paramVector3F", u"_p_out_paramTtessel7__Vector3F_t",
                                u"out_param<tessel7::Vector3F > *", &GuardedNative<GetVariable<Vector3F>>,
                                &Call<&out_param<Vector3F>::set>::Guarded));
  module.Add(OutParam<IListItem*>(u"out_paramIListItemp", u"_p_out_paramTtessel7__IListItem_p_t",
                                  u"out_param<tessel7::IListItem * > *", &GuardedNative<GetVariable<IListItem*>>,
                                  &GuardedNative<SetItem>));
  module.Add(OutParam<Node*>(u"out_paramNodep", u"_p_out_paramTtessel7__Node_p_t", u"out_param<tessel7::Node * > *",
                             &GuardedNative<GetVariable<Node*>>, &GuardedNative<SetNode>));
  module.Add(OutParam<Vector3>(u"out_paramVector3", u"_p_out_paramTtessel7__Vector3_t",
                               u"out_param<tessel7::Vector3 > *", &GuardedNative<GetVariable<Vector3>>,
                               &Call<&out_param<Vector3>::set>::Guarded));
  module.Add(OutParam<RectFProperty>(u"out_paramRectFProperty", u"_p_out_paramTtessel7__RectFProperty_t",
                                     u"out_param<tessel7::RectFProperty > *",
                                     &GuardedNative<GetVariable<RectFProperty>>, &Call<&AssignProperty>::Guarded));
  // The item and node variables' addresses are unbound types, as are those of the node's derived
  // classes.
  using tessel7::GLESBaseCamera;
  using tessel7::Component;
  using SequentialBase = tessel7::ListViewBase<tessel7::ISequentialItemGenerator, tessel7::ISequentialListLayout>;
  using ListBase = tessel7::ListViewBase<tessel7::IItemGenerator, tessel7::IListLayout>;
  module.Add(PointerToPointer<Node>(u"_p_p_tessel7__Node", u"tessel7::Node **"));
  module.Add(PointerToPointer<IListItem, Node>(u"_p_p_tessel7__IListItem", u"tessel7::IListItem **"));
  module.Add(PointerToPointer<Component, Node>(u"_p_p_tessel7__Component"));
  module.Add(PointerToPointer<tessel7::ComponentListItem, Component, IListItem, Node>(
      u"_p_p_tessel7__ComponentListItem"));
  module.Add(PointerToPointer<tessel7::CWindowSprite, Node>(u"_p_p_tessel7__CWindowSprite"));
  module.Add(PointerToPointer<GLESBaseCamera, Node>(u"_p_p_tessel7__GLESBaseCamera"));
  module.Add(PointerToPointer<tessel7::GLESOrthographicCamera, GLESBaseCamera, Node>(
      u"_p_p_tessel7__GLESOrthographicCamera"));
  module.Add(PointerToPointer<tessel7::GLESPerspectiveCamera, GLESBaseCamera, Node>(
      u"_p_p_tessel7__GLESPerspectiveCamera"));
  module.Add(PointerToPointer<tessel7::GLESMask, Node>(u"_p_p_tessel7__GLESMask"));
  module.Add(PointerToPointer<tessel7::GLESSprite2D, Node>(u"_p_p_tessel7__GLESSprite2D"));
  module.Add(PointerToPointer<tessel7::GLESText, Node>(u"_p_p_tessel7__GLESText"));
  module.Add(PointerToPointer<tessel7::Group, Node>(u"_p_p_tessel7__Group"));
  module.Add(PointerToPointer<ListBase, Node>(
      u"_p_p_tessel7__ListViewBaseT_tessel7__IItemGenerator_tessel7__IListLayout_t"));
  module.Add(PointerToPointer<tessel7::ListView, ListBase, Node>(u"_p_p_tessel7__ListView"));
  module.Add(PointerToPointer<SequentialBase, Node>(
      u"_p_p_tessel7__ListViewBaseT_tessel7__ISequentialItemGenerator_tessel7__ISequentialListLayout_t"));
  module.Add(PointerToPointer<tessel7::SequentialListView, SequentialBase, Node>(u"_p_p_tessel7__SequentialListView"));
  return true;
}();

}  // namespace
