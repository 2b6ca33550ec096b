// SwigBinding.h - the rows of binding tables and the wrappers they make.
// A script module is written as tables of rows, one row per bound member; the wrappers (native
// functions of the script runtime) are made by these templates from the C++ signature of the
// engine operation:
//
//   ClassTable<Vector3>(u"Vector3", u"_p_Vector3", u"tessel7::Vector3 *")
//       .Constructors<Constructor<Vector3>, Constructor<Vector3, fixed, fixed, fixed>>()
//       .Methods({Method<&Vector3::GetX>(u"GetX"), Method<&Vector3::SetX>(u"SetX")})
//       .Attributes({Attribute<&Vector3::x>(u"x"), Attribute<&Image::GetWidth>(u"Width")});
//   Function<&SystemTick::GetTick>(u"SystemTick_GetTick")
//
// How a value crosses is named by its script-type word, deduced from the C++ type:
//   bool: boolean (only nil and false are false); ostrim::fixed: fixed (16.16 unchanged); float,
//   double: float (the 16.16 value as a float; results truncated to 1/65536); other integers and
//   enumerations: integer (floored); BString, std::u16string, const char16_t*: string (up to the
//   first NUL going in, whole coming out); LuaObjectRef: value (nil gives an empty reference);
//   T* of a bound class: the object or nil (null); T& or T by value: an object, nil refused; a
//   result T* or T&: the object, borrowed (never deleted by the script); a result T by value: a
//   copy owned by the script ("new T").
// Where the signature can't tell, a policy names the word: Arg<N, word::Fixed> (argument N, the
// object of a method being argument 1, is a raw 16.16 int), Arg<N, word::Function> (a callback:
// counts as such when overloads are told apart), Arg<N, word::Taken> (the engine takes the object
// over: the script's ownership ends), Ret<word::Fixed>, Ret<word::New> (a pointer result the script
// owns; for a reference result, a copy the script owns, as a result by value is: what the engine
// keeps where it may move or go, an entry of a collection), Ret<word::Dependent> (borrowed, keeping
// argument 1 alive while it lives), Ret<word::Counted> (a reference-counted object: the script
// object holds one reference).
//
// Every row also describes its wrapper in these words (what SwigReference writes into the module's
// reference): bound classes by their script names, "new Class", "Class (taken)", "Class (dependent)",
// "Class (counted)", "Class or nil" for a parameter that takes nil, and an engine event as "event"
// with the arguments its handlers receive.
//
// Every wrapper runs under the exception guard: an engine exception becomes a script error with its
// text. Each is a refusing engine call (DeferredDelete::Scope): what its work deletes is freed as it
// returns, unless an outer engine call is still under way, and what it allocates counts against the
// memory ceiling (luart/ceiling.h). The ceiling's door is the wrapper's entry (SwigMemoryDoor):
// past the ceiling the call does nothing and the script gets "not enough memory", naming the call;
// the string arguments are checked there for the room their copies take, and a holding
// its maker refuses inside the call (a picture, a texture) ends the call with the same error. What
// the call made the engine hold paces the script's collector. Booleans and values are read without
// checks (missing ones read false and an empty reference), numbers and strings too when nil or
// missing (0, empty); an object argument that does not convert, and a number or string argument of
// another kind (a table where a path is read), raise "Invalid argument %d" with its position, where
// the script called the wrapper, naming the member and the class or kind it takes
// (SwigRaiseInvalidArgument, SwigRaiseArgumentOfKind). An overload set chooses its variant by the number of arguments; variants of
// one count are tried in order, each testing only the positions where the variants differ (an
// object converts, a number is a number, a callback is a function or nil), the last without a test;
// no variant of that count raises "No matching function for overloaded '<name>'".
//
// The templates are instantiated in the module that uses them: each module keeps its own type slots
// (the record that represents a type in that module) and registers its own tables.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "luart/boundary.h"
#include "luart/guard.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/script/detail/ILuaEvent.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaArgument.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/LuaObjectTable.h"
#include "tessel7/script/RefCountBase.h"
#include "tessel7/script/SwigRuntime.h"
#include "tessel7/script/SwigScriptObject.h"
#include "tessel7/script/SwigTypeBinding.h"

#define T7_SWIG_LOCAL __attribute__((visibility("hidden")))

namespace ostrim::swig {

// The record that represents T in this module; null until the module is opened.
template <class T>
struct T7_SWIG_LOCAL TypeSlot {
  static inline SwigTypeInfo* type = nullptr;
};

// Engine events (instances of ostrim::event) reach scripts as their script face; classes that
// derive from an event and are bound themselves (timer) keep their own class.
template <class T>
struct IsEvent : std::false_type {};
template <class Signature, int Tag, class ScriptSlot>
struct IsEvent<event<Signature, Tag, ScriptSlot>> : std::true_type {};

template <class T>
using BoundType = std::conditional_t<IsEvent<std::remove_cv_t<T>>::value, detail::ILuaEvent, T>;

namespace word {
struct Deduced {};
struct Integer {};
struct Fixed {};
struct Float {};
struct Boolean {};
struct String {};
struct Value {};
struct Function {};
struct Object {};
struct Taken {};
struct New {};
struct Dependent {};
struct Counted {};
}  // namespace word

template <int N, class Word>
struct Arg {};
template <class Word>
struct Ret {};

namespace detail {

template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
constexpr bool kIsString = std::is_same_v<Plain<T>, Bstrlib::BString> || std::is_same_v<Plain<T>, std::u16string> ||
                           std::is_same_v<Plain<T>, const char16_t*> || std::is_same_v<Plain<T>, char16_t*>;

// The word of a C++ type when no policy names one.
template <class T>
struct DefaultWord {
  using V = Plain<T>;
  using type = std::conditional_t<
      std::is_same_v<V, bool>, word::Boolean,
      std::conditional_t<
          std::is_same_v<V, fixed>, word::Fixed,
          std::conditional_t<
              std::is_floating_point_v<V>, word::Float,
              std::conditional_t<
                  std::is_integral_v<V> || std::is_enum_v<V>, word::Integer,
                  std::conditional_t<kIsString<V>, word::String,
                                     std::conditional_t<std::is_same_v<V, LuaObjectRef>, word::Value, word::Object>>>>>>;
};

template <int N, class... P>
struct ArgPolicy {
  using type = word::Deduced;
};
template <int N, class W, class... P>
struct ArgPolicy<N, Arg<N, W>, P...> {
  using type = W;
};
template <int N, class First, class... P>
struct ArgPolicy<N, First, P...> : ArgPolicy<N, P...> {};

template <class... P>
struct RetPolicy {
  using type = word::Deduced;
};
template <class W, class... P>
struct RetPolicy<Ret<W>, P...> {
  using type = W;
};
template <class First, class... P>
struct RetPolicy<First, P...> : RetPolicy<P...> {};

template <class Chosen, class T>
using Resolve = std::conditional_t<std::is_same_v<Chosen, word::Deduced>, typename DefaultWord<T>::type, Chosen>;

// What an argument's dispatch test looks at.
enum class ArgKind { Any, Number, Function, Object };

// ArgReader<P, Word>: reads script argument `index` for a parameter of type P into Storage, and
// passes the stored value on as P.
template <class P, class Word>
struct ArgReader;

// Where a number or a string is read, nil (or no value) reads 0 or empty; a value of another kind is
// refused with its place and kind. A string that reads as a number is that number, and a number
// where a string is read is its text, as Lua converts them.
inline void RefuseOtherThanNumber(lua_State* L, int index) {
  if (!lua_isnoneornil(L, index) && !lua_isnumber(L, index)) SwigRaiseArgumentOfKind(L, index, "number");
}
inline void RefuseOtherThanString(lua_State* L, int index) {
  if (!lua_isnoneornil(L, index) && !lua_isstring(L, index)) SwigRaiseArgumentOfKind(L, index, "string");
}

template <class P>
struct ArgReader<P, word::Boolean> {
  using Storage = bool;
  static constexpr ArgKind kKind = ArgKind::Any;
  static Storage Read(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
  static P Pass(Storage& value) { return value; }
};

// Whether every value of the enumeration's underlying type is one of its values (a fixed
// underlying type), so that any script integer converts to it.
template <class E, class = void>
struct HasFixedBase : std::false_type {};
template <class E>
struct HasFixedBase<E, std::void_t<decltype(E{std::underlying_type_t<E>{}})>> : std::true_type {};

// An enumeration is read as its underlying integer: a script may pass any number, and the engine
// takes the values it does not know for its default or refuses them.
template <class P>
struct ArgReader<P, word::Integer> {
  using Storage = Plain<P>;
  static_assert(!std::is_enum_v<Storage> || HasFixedBase<Storage>::value,
                "an enumeration taken from scripts needs a fixed underlying type");
  using Integer = typename std::conditional_t<std::is_enum_v<Storage>, std::underlying_type<Storage>,
                                              std::remove_cv<Storage>>::type;
  static constexpr ArgKind kKind = ArgKind::Number;
  static Storage Read(lua_State* L, int index) {
    RefuseOtherThanNumber(L, index);
    // A 32-bit unsigned word (a window style) keeps its upper half; a negative number wraps.
    if constexpr (std::is_unsigned_v<Integer> && sizeof(Integer) >= sizeof(uint32_t))
      if (lua_tonumber(L, index) >= 0) return static_cast<Storage>(static_cast<Integer>(luart::ToUnsigned(L, index)));
    return static_cast<Storage>(static_cast<Integer>(luart::ToInteger(L, index)));
  }
  static P Pass(Storage& value) { return value; }
};

template <class P>
struct ArgReader<P, word::Fixed> {
  using Storage = Plain<P>;  // ostrim::fixed, or an int holding 16.16
  static constexpr ArgKind kKind = ArgKind::Number;
  static Storage Read(lua_State* L, int index) {
    RefuseOtherThanNumber(L, index);
    if constexpr (std::is_same_v<Storage, fixed>)
      return fixed::FromRaw(luart::ToFixed(L, index));
    else
      return static_cast<Storage>(luart::ToFixed(L, index));
  }
  static P Pass(Storage& value) { return value; }
};

template <class P>
struct ArgReader<P, word::Float> {
  using Storage = Plain<P>;
  static constexpr ArgKind kKind = ArgKind::Number;
  static Storage Read(lua_State* L, int index) {
    RefuseOtherThanNumber(L, index);
    return static_cast<Storage>(static_cast<float>(luart::ToFixed(L, index)) * (1.0f / 65536.0f));
  }
  static P Pass(Storage& value) { return value; }
};

template <class P>
struct ArgReader<P, word::String> {
  using Storage = Bstrlib::BString;
  static constexpr ArgKind kKind = ArgKind::Any;
  static Storage Read(lua_State* L, int index) {
    RefuseOtherThanString(L, index);
    const auto text = luart::ToUtf16(L, index);
    return text ? Storage(text->c_str()) : Storage();  // up to the first NUL
  }
  static P Pass(Storage& value) {
    if constexpr (std::is_pointer_v<Plain<P>>)
      return value.CStr();
    else if constexpr (std::is_same_v<Plain<P>, std::u16string>)
      return std::u16string(value.View());
    else
      return value;
  }
};

template <class P>
struct ArgReader<P, word::Value> {
  using Storage = LuaObjectRef;
  static constexpr ArgKind kKind = ArgKind::Any;
  static Storage Read(lua_State* L, int index) {
    return lua_isnoneornil(L, index) ? LuaObjectRef() : LuaObjectRef(LuaObjectTable::GetProxy(L, index));
  }
  static P Pass(Storage& value) { return value; }
};

template <class P>
struct ArgReader<P, word::Function> : ArgReader<P, word::Value> {
  static constexpr ArgKind kKind = ArgKind::Function;
};

// Objects: T* takes nil as null; T& and T need an object.
template <class P, int Flags>
struct ObjectReader {
  using Target = std::remove_cv_t<std::remove_pointer_t<Plain<P>>>;
  using Storage = Target*;
  static constexpr bool kNullable = std::is_pointer_v<Plain<P>>;
  static constexpr ArgKind kKind = ArgKind::Object;
  static SwigTypeInfo** Slot() { return &TypeSlot<Target>::type; }
  static Storage Read(lua_State* L, int index) {
    void* pointer = nullptr;
    SwigTypeInfo* type = TypeSlot<Target>::type;
    if (!type || SwigConvertPointer(L, index, &pointer, type, Flags) != 0 || (!kNullable && !pointer))
      SwigRaiseInvalidArgument(L, index, type);
    return static_cast<Storage>(pointer);
  }
  static bool Test(lua_State* L, int index) {
    void* pointer = nullptr;
    if (lua_isnil(L, index)) return kNullable;
    return lua_isuserdata(L, index) && TypeSlot<Target>::type &&
           SwigConvertPointer(L, index, &pointer, TypeSlot<Target>::type, 0) == 0;
  }
  static P Pass(Storage& pointer) {
    if constexpr (kNullable)
      return pointer;
    else
      return *pointer;
  }
};

template <class P>
struct ArgReader<P, word::Object> : ObjectReader<P, 0> {};
template <class P>
struct ArgReader<P, word::Taken> : ObjectReader<P, kSwigDisown> {};

template <class Reader>
bool TestArgument(lua_State* L, int index) {
  if constexpr (Reader::kKind == ArgKind::Object)
    return Reader::Test(L, index);
  else if constexpr (Reader::kKind == ArgKind::Number)
    return lua_isnumber(L, index) != 0;
  else if constexpr (Reader::kKind == ArgKind::Function)
    return lua_isfunction(L, index) || lua_isnil(L, index);
  else
    return true;
}

template <class Reader>
SwigTypeInfo** SlotOf() {
  if constexpr (Reader::kKind == ArgKind::Object)
    return Reader::Slot();
  else
    return nullptr;
}

// An object of static type T as its bound type, and that type's record.
template <class T>
BoundType<std::remove_cv_t<T>>* Bound(T* object) {
  using B = BoundType<std::remove_cv_t<T>>;
  return const_cast<B*>(static_cast<const B*>(object));
}
template <class T>
SwigTypeInfo* BoundTypeOf(T*) {
  return TypeSlot<BoundType<std::remove_cv_t<T>>>::type;
}

// Pushes an object of static type T (its bound type's record).
template <class T>
SwigObject* PushObject(lua_State* L, T* object, int own) {
  return SwigPushObject(L, Bound(object), BoundTypeOf(object), own, nullptr, nullptr);
}
template <class T>
void DeleteMade(void* object) {
  delete static_cast<T*>(object);
}

// Pushes an object the call made for the script, which owns it (SwigPushMadeHandle for a type
// without a class, which names no destructor of its own, and for an unbound type, whose object it
// deletes).
template <class T>
SwigObject* PushMade(lua_State* L, T* object) {
  SwigTypeInfo* type = BoundTypeOf(object);
  if constexpr (std::is_destructible_v<T>)
    if (!type || !type->classRecord) return SwigPushMadeHandle(L, object, type, &DeleteMade<T>);
  SwigObject* handle = PushObject(L, object, 1);
  if (handle != nullptr) handle->made = DeferredDelete::MadeNow();
  return handle;
}

// The life of an object of class T: T's own when T has a life, that of the object's most derived
// class when T is an interface of one (an item, a list view as item host), else none.
template <class T>
Lifetime* LifeOf(void* object) {
  T* typed = static_cast<T*>(object);
  if constexpr (std::is_base_of_v<Lifetime, T>)
    return static_cast<Lifetime*>(typed);
  else
    return dynamic_cast<Lifetime*>(typed);
}

template <class T>
Lifetime* (*LifeAccessor())(void*) {
  if constexpr (std::is_base_of_v<Lifetime, T> || std::is_polymorphic_v<T>)
    return &LifeOf<T>;
  else
    return nullptr;
}

template <class R, class Word>
struct ResultPusher;

template <class R>
struct ResultPusher<R, word::Boolean> {
  static int Push(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::Integer> {
  static int Push(lua_State* L, Plain<R> value) {
    if constexpr (std::is_enum_v<Plain<R>>)
      lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<Plain<R>>>(value)));
    else
      lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::Fixed> {
  static int Push(lua_State* L, Plain<R> value) {
    if constexpr (std::is_same_v<Plain<R>, fixed>)
      luart::PushFixed(L, value.raw());
    else
      luart::PushFixed(L, static_cast<int32_t>(value));
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::Float> {
  static int Push(lua_State* L, Plain<R> value) {
    luart::PushFixed(L, FixedFromFloat(static_cast<float>(value)).raw());
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::String> {
  static int Push(lua_State* L, const Plain<R>& text) {
    if constexpr (std::is_same_v<Plain<R>, Bstrlib::BString>)
      luart::PushUtf16(L, text.View());
    else
      luart::PushUtf16(L, text);
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::Value> {
  static int Push(lua_State* L, const LuaObjectRef& value) {
    value.Push(L);
    return 1;
  }
};

// The object a pointer or reference result names.
template <class R, class V>
auto* Named(V&& value) {
  if constexpr (std::is_pointer_v<Plain<R>>)
    return value;
  else
    return &value;
}

// A pointer or reference result: borrowed, reached through argument 1 (the object of a method),
// so that an object of it without a life of its own goes with it. A result by value: a copy the
// script owns.
template <class R>
struct ResultPusher<R, word::Object> {
  template <class V>
  static int Push(lua_State* L, V&& value) {
    if constexpr (std::is_pointer_v<Plain<R>> || std::is_lvalue_reference_v<R>) {
      auto* object = Named<R>(std::forward<V>(value));
      SwigPushReached(L, Bound(object), BoundTypeOf(object), 1);
    } else {
      PushMade(L, new Plain<R>(std::forward<V>(value)));
    }
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::New> {
  template <class V>
  static int Push(lua_State* L, V&& value) {
    if constexpr (std::is_pointer_v<Plain<R>>)
      PushMade(L, value);
    else
      ResultPusher<Plain<R>, word::Object>::Push(L, std::forward<V>(value));
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::Dependent> {
  static_assert(std::is_pointer_v<Plain<R>> || std::is_lvalue_reference_v<R>,
                "a dependent result is an object that lives inside argument 1");
  template <class V>
  static int Push(lua_State* L, V&& value) {
    auto* object = Named<R>(std::forward<V>(value));
    SWIG_Lua_NewDepPointerObj(L, Bound(object), BoundTypeOf(object));
    return 1;
  }
};

template <class R>
struct ResultPusher<R, word::Counted> {
  static int Push(lua_State* L, Plain<R> object) {
    using T = std::remove_pointer_t<Plain<R>>;
    if (!object || !TypeSlot<T>::type) {
      lua_pushnil(L);
      return 1;
    }
    RefCountBase* counted = object;
    counted->AddRef();  // the script object's reference
    SwigPushObject(L, object, TypeSlot<T>::type, 1, &ReleaseRefCountedScriptObject, counted);
    return 1;
  }
};

// The C++ signature of a bound operation, as a function of its script arguments: a member function
// takes its object first.
template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Params = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
  using Result = R;
  using Params = std::tuple<C&, A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> {
  using Result = R;
  using Params = std::tuple<const C&, A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...) const> {};

template <class M>
struct MemberPointer;
template <class C, class V>
struct MemberPointer<V C::*> {
  using Class = C;
  using Value = V;
};

template <auto M>
typename MemberPointer<decltype(M)>::Value& GetMember(typename MemberPointer<decltype(M)>::Class& object) {
  return object.*M;
}
template <auto M>
void SetMember(typename MemberPointer<decltype(M)>::Class& object,
               const typename MemberPointer<decltype(M)>::Value& value) {
  object.*M = value;
}

// A plain structure without constructors (Vector2, Color) takes its members in order. Past the
// memory ceiling the allocation throws, and the script gets "not enough memory".
template <class T, class... A>
T* New(A... arguments) {
  if constexpr (std::is_constructible_v<T, A...>)
    return new T(arguments...);
  else
    return new T{arguments...};
}

template <auto F>
constexpr bool kIsNative = std::is_same_v<decltype(F), lua_CFunction>;

// The names the module's reference gives values.
template <class W>
const char16_t* WordName() {
  if constexpr (std::is_same_v<W, word::Integer>)
    return u"integer";
  else if constexpr (std::is_same_v<W, word::Fixed>)
    return u"fixed";
  else if constexpr (std::is_same_v<W, word::Float>)
    return u"float";
  else if constexpr (std::is_same_v<W, word::Boolean>)
    return u"boolean";
  else if constexpr (std::is_same_v<W, word::String>)
    return u"string";
  else if constexpr (std::is_same_v<W, word::Value>)
    return u"value";
  else
    return u"function";
}

template <class E>
struct EventName;

// A bound class by its script name, a type without a class by its display name, the object an
// asset event passes as "object" (its class is the asset's own), an event as its handlers see it
// (with their arguments when the row holds the event's own type).
template <class T>
std::u16string ClassName() {
  if constexpr (IsEvent<T>::value) {
    return EventName<T>::Get();
  } else if constexpr (std::is_same_v<T, ostrim::detail::ILuaEvent>) {
    return u"event";  // the handlers' arguments are the event's own
  } else if constexpr (std::is_same_v<T, SwigScriptObject>) {
    return u"object";
  } else {
    const SwigTypeInfo* type = TypeSlot<T>::type;
    if (!type) return u"userdata";
    if (type->classRecord) return type->classRecord->name;
    return type->displayName ? type->displayName : type->name;
  }
}

// What a handler receives for a value of type T; for a pointer to a collection's entry, the entry's
// value (LuaArgument).
template <class T>
std::u16string HandlerValueName() {
  using V = Plain<T>;
  if constexpr (std::is_pointer_v<V> && !kIsString<V>) {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<V>>;
    if constexpr (std::is_same_v<typename DefaultWord<Pointee>::type, word::Object>)
      return ClassName<Pointee>();
    else
      return WordName<typename DefaultWord<Pointee>::type>();
  } else if constexpr (std::is_same_v<typename DefaultWord<V>::type, word::Object>)
    return ClassName<V>();
  else
    return WordName<typename DefaultWord<V>::type>();
}

// The arguments a handler receives, leaving out those the event does not pass to scripts.
template <class R, class... A, int Tag, class S>
struct EventName<event<R (*)(A...), Tag, S>> {
  static std::u16string Get() {
    std::u16string text;
    ((text += ostrim::detail::IsPassed<std::decay_t<A>>::value ? (text.empty() ? u"" : u", ") + HandlerValueName<A>()
                                                                  : std::u16string()),
     ...);
    return u"event(" + text + u")";
  }
};

template <class P, class W>
std::u16string ArgumentName() {
  if constexpr (std::is_same_v<W, word::Object> || std::is_same_v<W, word::Taken>) {
    using Reader = ObjectReader<P, 0>;
    std::u16string name = ClassName<typename Reader::Target>();
    if constexpr (std::is_same_v<W, word::Taken>) name += u" (taken)";
    if constexpr (Reader::kNullable) name += u" or nil";
    return name;
  } else {
    return WordName<W>();
  }
}

template <class R, class W>
std::u16string ResultName() {
  if constexpr (std::is_void_v<R>) {
    return std::u16string();
  } else if constexpr (std::is_same_v<W, word::Object> || std::is_same_v<W, word::New> ||
                       std::is_same_v<W, word::Dependent> || std::is_same_v<W, word::Counted>) {
    const std::u16string name = ClassName<std::remove_cv_t<std::remove_pointer_t<Plain<R>>>>();
    constexpr bool kCopy = !std::is_pointer_v<Plain<R>> && !std::is_lvalue_reference_v<R>;
    if constexpr (std::is_same_v<W, word::New> || (std::is_same_v<W, word::Object> && kCopy))
      return u"new " + name;
    else if constexpr (std::is_same_v<W, word::Dependent>)
      return name + u" (dependent)";
    else if constexpr (std::is_same_v<W, word::Counted>)
      return name + u" (counted)";
    else
      return name;
  } else {
    return WordName<W>();
  }
}

}  // namespace detail

namespace detail {

// A script's call of a bound operation whose body is `Body`: the memory ceiling's door, then the
// body as a refusing engine call under the exception guard, a holding refused inside it raised as
// the door raises, and the script's collector paced for what the call made the engine hold.
template <lua_CFunction Body>
int BoundCall(lua_State* L) {
  SwigMemoryDoor(L);
  const DeferredDelete::Scope scope(DeferredDelete::kRefusing);
  bool refused = false;
  const int results = luart::Guard(L, [L, &refused] {
    try {
      return Body(L);
    } catch (const std::bad_alloc&) {
      refused = true;
      return 0;
    }
  });
  if (refused) SwigRaiseOutOfMemory(L);
  scope.Call().PaceCollector(L);
  return results;
}

}  // namespace detail

// The wrapper of one engine operation (a function, or a member function whose object is argument
// 1). Raw converts, calls and pushes; Guarded runs Raw as a bound call (detail::BoundCall).
template <auto F, class... Policies>
struct Call {
  using Sig = detail::Signature<decltype(F)>;
  using Params = typename Sig::Params;
  static constexpr int kArity = static_cast<int>(std::tuple_size_v<Params>);

  template <size_t I>
  using Param = std::tuple_element_t<I, Params>;
  template <size_t I>
  using Word = detail::Resolve<typename detail::ArgPolicy<static_cast<int>(I) + 1, Policies...>::type, Param<I>>;
  template <size_t I>
  using Reader = detail::ArgReader<Param<I>, Word<I>>;
  using Result = typename Sig::Result;
  using ResultWord = detail::Resolve<typename detail::RetPolicy<Policies...>::type, Result>;
  using Pusher = detail::ResultPusher<Result, ResultWord>;

  static int Raw(lua_State* L) { return Run(L, std::make_index_sequence<kArity>()); }
  static int Guarded(lua_State* L) { return detail::BoundCall<&Raw>(L); }

  // For overload dispatch: what position `position` (1-based) holds, and whether the argument there
  // passes its test.
  static detail::ArgKind KindAt(int position) { return KindAt(position, std::make_index_sequence<kArity>()); }
  static SwigTypeInfo** SlotAt(int position) { return SlotAt(position, std::make_index_sequence<kArity>()); }
  static bool TestAt(lua_State* L, int position) { return TestAt(L, position, std::make_index_sequence<kArity>()); }

  // The call in the words of the module's reference.
  static std::vector<SwigCallDoc> Describe() { return {Describe(std::make_index_sequence<kArity>())}; }

 private:
  template <size_t... I>
  static SwigCallDoc Describe(std::index_sequence<I...>) {
    return {{detail::ArgumentName<Param<I>, Word<I>>()...}, detail::ResultName<Result, ResultWord>()};
  }
  template <size_t... I>
  static int Run(lua_State* L, std::index_sequence<I...>) {
    // Braces read the arguments in order; the first that fails raises before the engine runs.
    std::tuple<typename Reader<I>::Storage...> values{Reader<I>::Read(L, static_cast<int>(I) + 1)...};
    (void)values;
    if constexpr (std::is_void_v<Result>) {
      std::invoke(F, Reader<I>::Pass(std::get<I>(values))...);
      return 0;
    } else {
      return Pusher::Push(L, std::invoke(F, Reader<I>::Pass(std::get<I>(values))...));
    }
  }
  template <size_t... I>
  static detail::ArgKind KindAt(int position, std::index_sequence<I...>) {
    const detail::ArgKind kinds[] = {Reader<I>::kKind..., detail::ArgKind::Any};
    return position >= 1 && position <= kArity ? kinds[position - 1] : detail::ArgKind::Any;
  }
  template <size_t... I>
  static SwigTypeInfo** SlotAt(int position, std::index_sequence<I...>) {
    SwigTypeInfo** const slots[] = {detail::SlotOf<Reader<I>>()..., nullptr};
    return position >= 1 && position <= kArity ? slots[position - 1] : nullptr;
  }
  template <size_t... I>
  static bool TestAt(lua_State* L, int position, std::index_sequence<I...>) {
    bool (*const tests[])(lua_State*, int) = {&detail::TestArgument<Reader<I>>..., nullptr};
    return position < 1 || position > kArity || tests[position - 1](L, position);
  }
};

// A script constructor: the object made with T(A...) (T{A...} for a plain structure), owned by the
// script; nil when out of memory.
template <class T, class... A>
using Constructor = Call<&detail::New<T, A...>, Ret<word::New>>;

// The dispatcher of an overload set of Call variants.
template <class... Variants>
struct Overloads {
  static int Raw(lua_State* L) {
    const int count = lua_gettop(L);
    const Variant all[] = {Variant{Variants::kArity, &Variants::Raw, &Variants::KindAt, &Variants::SlotAt,
                                   &Variants::TestAt}...};
    const Variant* group[sizeof...(Variants)];
    int size = 0;
    for (const Variant& v : all)
      if (v.arity == count) group[size++] = &v;
    for (int i = 0; i < size; ++i)
      if (i == size - 1 || Passes(L, *group[i], group, size, count)) return group[i]->raw(L);
    SwigRaiseNoMatch(L, &Guarded);
  }
  static int Guarded(lua_State* L) { return detail::BoundCall<&Raw>(L); }
  static std::vector<SwigCallDoc> Describe() {
    std::vector<SwigCallDoc> calls;
    (calls.push_back(Variants::Describe().front()), ...);
    return calls;
  }

 private:
  struct Variant {
    int arity;
    lua_CFunction raw;
    detail::ArgKind (*kind)(int);
    SwigTypeInfo** (*slot)(int);
    bool (*test)(lua_State*, int);
  };
  static bool Passes(lua_State* L, const Variant& v, const Variant* const* group, int size, int count) {
    for (int position = 1; position <= count; ++position) {
      bool differs = false;
      for (int j = 0; j < size && !differs; ++j)
        differs = group[j]->kind(position) != v.kind(position) || group[j]->slot(position) != v.slot(position);
      if (differs && !v.test(L, position)) return false;
    }
    return true;
  }
};

// Rows. A row's note is one line of the module's reference on what the member means, where its
// words can't tell: `Method<&Generator::SelectIndex>(u"SelectIndex").Note("index from 0; -1: none")`.
struct MethodRow {
  const char16_t* name;
  lua_CFunction function;
  bool dispatcher;  // an overload set, named after its class and member for its error text
  SwigDescriber describe = nullptr;  // null for a native function, which reads its own arguments
  const char* note = nullptr;        // UTF-8

  MethodRow Note(const char* text) const {
    MethodRow row = *this;
    row.note = text;
    return row;
  }
};

struct AttributeRow {
  const char16_t* name;
  lua_CFunction getter;
  lua_CFunction setter;  // SwigImmutableSet: read-only
  SwigDescriber describe = nullptr;  // the getter's
  const char* note = nullptr;        // UTF-8

  AttributeRow Note(const char* text) const {
    AttributeRow row = *this;
    row.note = text;
    return row;
  }
};

template <lua_CFunction F>
int GuardedNative(lua_State* L) {
  return detail::BoundCall<F>(L);
}

// A member or function; a native function (lua_CFunction) is taken as the wrapper's body itself.
template <auto F, class... Policies>
MethodRow Method(const char16_t* name) {
  if constexpr (detail::kIsNative<F>)
    return {name, &GuardedNative<F>, false};
  else
    return {name, &Call<F, Policies...>::Guarded, false, &Call<F, Policies...>::Describe};
}

// An overload set of Call variants under one name.
template <class... Variants>
MethodRow Overloaded(const char16_t* name) {
  return {name, &Overloads<Variants...>::Guarded, true, &Overloads<Variants...>::Describe};
}

// A module function (a global).
template <auto F, class... Policies>
MethodRow Function(const char16_t* name) {
  return Method<F, Policies...>(name);
}

// An attribute: a data member (read/write; an event member only reads, pushing the owner's event
// as its script face), a getter alone (read-only), or a getter and a setter.
template <auto Get, auto Set = nullptr, class... Policies>
AttributeRow Attribute(const char16_t* name) {
  if constexpr (std::is_member_object_pointer_v<decltype(Get)>) {
    using Getter = Call<&detail::GetMember<Get>, Policies...>;
    if constexpr (IsEvent<typename detail::MemberPointer<decltype(Get)>::Value>::value)
      return {name, &Getter::Guarded, &SwigImmutableSet, &Getter::Describe};
    else
      return {name, &Getter::Guarded, &Call<&detail::SetMember<Get>, Policies...>::Guarded, &Getter::Describe};
  } else if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>)
    return {name, &Call<Get, Policies...>::Guarded, &SwigImmutableSet, &Call<Get, Policies...>::Describe};
  else
    return {name, &Call<Get, Policies...>::Guarded, &Call<Set, Policies...>::Guarded, &Call<Get, Policies...>::Describe};
}

inline SwigConstant Constant(const char16_t* name, int32_t value) {
  return SwigConstant{kSwigInteger, name, value, 0, nullptr, nullptr};
}

template <class Derived, class Base>
void* UpcastTo(void* pointer) {
  return static_cast<Base*>(static_cast<Derived*>(pointer));
}

// The table of one bound class (or of a type that crosses only as a plain pointer).
template <class T>
class ClassTable {
 public:
  // The script name (also the constructor's global), the type's key ("_p_..."), its display name.
  ClassTable(const char16_t* scriptName, const char16_t* typeName, const char16_t* displayName)
      : m_binding(std::make_unique<SwigTypeBinding>(typeName, displayName, &TypeSlot<T>::type)) {
    m_binding->SetClass(scriptName, Destructor());
    m_binding->record->lifetime = detail::LifeAccessor<T>();
    if constexpr (ostrim::detail::HasScriptType<T>::value) m_binding->record->scriptTypeSlot = &T::s_pvSwigType;
  }

  // One constructor, or an overload set named new_<class>.
  template <class... Variants>
  ClassTable& Constructors() {
    if constexpr (sizeof...(Variants) == 1) {
      m_binding->record->constructor = (&Variants::Guarded, ...);
      m_binding->constructorDoc = (&Variants::Describe, ...);
    } else {
      m_binding->record->constructor = &Overloads<Variants...>::Guarded;
      m_binding->constructorDoc = &Overloads<Variants...>::Describe;
      SwigNameDispatcher(&Overloads<Variants...>::Guarded, std::u16string(u"new_") + m_binding->record->name);
    }
    return *this;
  }
  // The direct bases: their members are the class's too, and its objects pass where they are
  // expected.
  template <class... Base>
  ClassTable& Bases() {
    (m_binding->AddAncestor(&TypeSlot<Base>::type, &UpcastTo<T, Base>, true), ...);
    return *this;
  }
  // Further ancestors whose parameters take the class's objects (members come through the bases).
  template <class... Ancestor>
  ClassTable& Ancestors() {
    (m_binding->AddAncestor(&TypeSlot<Ancestor>::type, &UpcastTo<T, Ancestor>, false), ...);
    return *this;
  }
  // For a reference-counted class: collecting an object the script owns drops the script's
  // reference instead of deleting the object.
  ClassTable& Released() {
    m_binding->record->destructor = [](void* object) {
      ReleaseRefCountedScriptObject(static_cast<RefCountBase*>(static_cast<T*>(object)));
    };
    return *this;
  }
  // What the reference says of the class where its words can't: `.Note("...")`.
  ClassTable& Note(const char* text) {
    m_binding->note = text;
    return *this;
  }
  // The engine's own variable of the class's record, for a class without s_pvSwigType.
  ClassTable& ScriptTypeSlot(SwigTypeInfo** slot) {
    m_binding->record->scriptTypeSlot = slot;
    return *this;
  }
  ClassTable& Methods(std::initializer_list<MethodRow> rows) {
    for (const MethodRow& row : rows)
      m_binding->AddMethod(row.name, row.function, row.dispatcher, row.describe, row.note);
    return *this;
  }
  ClassTable& Attributes(std::initializer_list<AttributeRow> rows) {
    for (const AttributeRow& row : rows)
      m_binding->AddAttribute(row.name, row.getter, row.setter, row.describe, row.note);
    return *this;
  }

  // Hands the finished table over to its module.
  operator std::unique_ptr<SwigTypeBinding>() { return std::move(m_binding); }

 private:
  static void (*Destructor())(void*) {
    if constexpr (std::is_destructible_v<T> && !std::is_enum_v<T>)
      return [](void* object) { delete static_cast<T*>(object); };
    else
      return nullptr;
  }

  std::unique_ptr<SwigTypeBinding> m_binding;
};

// An enumeration's class: no members, constructor or destructor; scripts see its values as
// constants.
template <class E>
std::unique_ptr<SwigTypeBinding> Enumeration(const char16_t* scriptName, const char16_t* typeName,
                                             const char16_t* displayName) {
  return ClassTable<E>(scriptName, typeName, displayName);
}

// A type that crosses only as a plain pointer (no class record): scripts pass it back to wrappers.
template <class T>
std::unique_ptr<SwigTypeBinding> PlainType(const char16_t* typeName, const char16_t* displayName) {
  return std::make_unique<SwigTypeBinding>(typeName, displayName, &TypeSlot<T>::type);
}

}  // namespace ostrim::swig
