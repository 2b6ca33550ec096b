// LuaArgument.h - how event arguments reach a script function, and how a script's answer returns.
// LuaArgument<T>::Push pushes one event argument (its decayed type T) onto a state and returns the
// number of values pushed; a type the engine does not hand to scripts has no LuaArgument and does
// not compile. Owners of events with other argument types specialise it beside their class (a type
// that a script does not receive pushes nothing, returns 0 and says so with kPassed false, which
// leaves it out of the handler's arguments in the module's reference).
//   bool: a boolean; integers: a number; ostrim::fixed: its value; UTF-16 text and BString: a
//   string (null text: nil); LuaObjectRef: the value it refers to (nil when empty or of another
//   state); SwigScriptObject: the object; a pointer to, or a reference to, an object of a class
//   with a script type record (`static SwigTypeInfo* s_pvSwigType`): the object, borrowed (the
//   script never deletes it), nil while the class is not registered. Vector3F: a copy that the
//   script owns (events hand vectors by value or constant reference, so a handler that writes the
//   copy leaves the engine's vector as it was); nil while the class is not registered. A pointer to
//   a collection entry (const int*, const LuaObjectRef*): the entry's value; 0 or nil when null.
//   out_param<T>: the holder, borrowed; its life ends when the call returns (kCallScoped, LuaSlot).
// LuaResult<R>::Read reads the value a script function returned: bool by truth (only nil and false
// are false); integers floored (2.7 gives 2, -0.5 gives -1), 0 for what is not a number.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include "luart/boundary.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/SwigRuntime.h"
#include "tessel7/script/SwigScriptObject.h"

template <class T>
struct out_param;

namespace ostrim {

template <class T, class Enable = void>
struct LuaArgument;

namespace detail {
template <class T>
struct IsOutParam : std::false_type {};
template <class T>
struct IsOutParam<out_param<T>> : std::true_type {};

// Whether a handler receives a value for an event argument of type T.
template <class T, class = void>
struct IsPassed : std::true_type {};
template <class T>
struct IsPassed<T, std::void_t<decltype(LuaArgument<T>::kPassed)>> : std::bool_constant<LuaArgument<T>::kPassed> {};
}  // namespace detail

template <>
struct LuaArgument<bool> {
  static int Push(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return 1;
  }
};

template <class T>
struct LuaArgument<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static int Push(lua_State* L, T value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
  }
};

template <>
struct LuaArgument<fixed> {
  static int Push(lua_State* L, fixed value) {
    luart::PushFixed(L, value.raw());
    return 1;
  }
};

template <>
struct LuaArgument<const char16_t*> {
  static int Push(lua_State* L, const char16_t* text) {
    luart::PushUtf16(L, text);
    return 1;
  }
};

template <>
struct LuaArgument<Bstrlib::BString> {
  static int Push(lua_State* L, const Bstrlib::BString& text) {
    luart::PushUtf16(L, text.View());
    return 1;
  }
};

template <>
struct LuaArgument<LuaObjectRef> {
  static int Push(lua_State* L, const LuaObjectRef& reference) {
    reference.Push(L);
    return 1;
  }
};

template <>
struct LuaArgument<const int*> {
  static int Push(lua_State* L, const int* entry) {
    lua_pushnumber(L, entry ? static_cast<lua_Number>(*entry) : 0);
    return 1;
  }
};

template <>
struct LuaArgument<const LuaObjectRef*> {
  static int Push(lua_State* L, const LuaObjectRef* entry) {
    if (entry)
      entry->Push(L);
    else
      lua_pushnil(L);
    return 1;
  }
};

template <>
struct LuaArgument<SwigScriptObject> {
  static int Push(lua_State* L, const SwigScriptObject& object) {
    object.Push(L);
    return 1;
  }
};

namespace detail {
template <class T, class = void>
struct HasScriptType : std::false_type {};
template <class T>
struct HasScriptType<T, std::void_t<decltype(T::s_pvSwigType)>> : std::true_type {};

template <class T>
int PushBorrowed(lua_State* L, const T* object) {
  SwigScriptObject{T::s_pvSwigType, const_cast<T*>(object), 0}.Push(L);
  return 1;
}
}  // namespace detail

template <class T>
struct LuaArgument<T*, std::enable_if_t<detail::HasScriptType<std::remove_cv_t<T>>::value>> {
  static int Push(lua_State* L, const T* object) { return detail::PushBorrowed(L, object); }
};

template <class T>
struct LuaArgument<
    T, std::enable_if_t<std::is_class_v<T> && detail::HasScriptType<T>::value && !detail::IsOutParam<T>::value>> {
  static int Push(lua_State* L, const T& object) { return detail::PushBorrowed(L, &object); }
};

template <>
struct LuaArgument<Vector3F> {
  static int Push(lua_State* L, const Vector3F& vector) {
    if (!Vector3F::s_pvSwigType) {
      lua_pushnil(L);
      return 1;
    }
    std::unique_ptr<Vector3F> copy(new Vector3F(vector));
    SwigPushObject(L, copy.get(), Vector3F::s_pvSwigType, 1, DeleteCopy, copy.get());
    copy.release();
    return 1;
  }
  static void DeleteCopy(void* copy) { delete static_cast<Vector3F*>(copy); }
};

// An out-parameter: the holder itself (the slot's own copy), borrowed and valid during the call.
template <class T>
struct LuaArgument<out_param<T>> {
  static constexpr bool kCallScoped = true;
  static int Push(lua_State* L, const out_param<T>& holder) {
    SwigPushObject(L, const_cast<out_param<T>*>(&holder), out_param<T>::s_pvSwigType, 0, nullptr, nullptr);
    return 1;
  }
};

template <class R, class Enable = void>
struct LuaResult;

template <>
struct LuaResult<bool> {
  static bool Read(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
};

template <class R>
struct LuaResult<R, std::enable_if_t<std::is_integral_v<R> && !std::is_same_v<R, bool>>> {
  static R Read(lua_State* L, int index) { return static_cast<R>(luart::ToInteger(L, index)); }
};

}  // namespace ostrim
