// bind_event.cpp - the script classes of events and of event out-parameters.
// "ILuaEvent" is the script face of every engine event: connect and disconnect a function (with an
// optional context value, passed to it first), and ask whether the event fires and how many slots
// it has. The out-parameter holders read and write the firing code's variable while the call that
// received them runs.
#include "Tessel7Module.h"
#include "tessel7/Vector3F.h"
#include "tessel7/detail/ILuaEvent.h"
#include "tessel7/out_param.h"
#include "tessel7/swig/SwigBinding.h"

namespace {

using namespace ostrim::swig;
using ostrim::LuaObjectRef;
using ostrim::out_param;
using ostrim::detail::ILuaEvent;

constexpr auto kConnect = static_cast<void (ILuaEvent::*)(LuaObjectRef)>(&ILuaEvent::connect);
constexpr auto kConnectWithContext = static_cast<void (ILuaEvent::*)(LuaObjectRef, LuaObjectRef)>(&ILuaEvent::connect);
constexpr auto kDisconnect = static_cast<void (ILuaEvent::*)(LuaObjectRef)>(&ILuaEvent::disconnect);
constexpr auto kDisconnectWithContext =
    static_cast<void (ILuaEvent::*)(LuaObjectRef, LuaObjectRef)>(&ILuaEvent::disconnect);

template <class T>
std::unique_ptr<SwigTypeBinding> OutParam(const char16_t* scriptName, const char16_t* typeName,
                                          const char16_t* displayName) {
  return ClassTable<out_param<T>>(scriptName, typeName, displayName)
      .ScriptTypeSlot(&out_param<T>::s_pvHolderType)
      .Methods({Method<&out_param<T>::get>(u"get"), Method<&out_param<T>::set>(u"set")})
      .Attributes({Attribute<&out_param<T>::get, &out_param<T>::set>(u"value")});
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
  module.Add(OutParam<bool>(u"out_param_bool", u"_p_out_paramTbool_t", u"out_param<bool > *"));
  module.Add(OutParam<float>(u"out_paramfloat", u"_p_out_paramTfloat_t", u"out_param<float > *"));
  module.Add(OutParam<Vector3F>(u"out_paramVector3F", u"_p_out_paramTtessel7__Vector3F_t",
                                u"out_param<tessel7::Vector3F > *"));
  return true;
}();

}  // namespace
