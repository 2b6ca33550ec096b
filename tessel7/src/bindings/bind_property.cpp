// bind_property.cpp - the script classes of the animatable properties: "FixedProperty",
// "RectFProperty", "Size" (a SizeProperty, read and written as floats), "Vector2Property",
// "Vector3Property" and "FilepathProperty", and the easing enumeration "Interpolate".
// A script store (Set, "value", one component, RectFProperty's "set") writes the value and fires
// the change event every time, changed or not; a running interpolation goes on and overwrites it at
// its next update. Reads of a whole value hand out a copy.
// "Interpolate" starts (or restarts) an eased interpolation over a number of update frames after a
// delay, from a given value or from the current one, with an optional completion function and the
// argument it is called with. Forms with as many arguments are told apart by the arguments
// (counted after the object):
//   FixedProperty: 4 (to, frames, delay, easing); 5: (to..., done) when the 5th is a function or
//   nil, else (from, to, frames, delay, easing); 6: (to..., done, argument) when the 5th is a
//   function or nil, else (from, to..., done); 7: (from, to..., done, argument).
//   The others: 5: (from, to...) when the 2nd is an object of the value's class and the 5th a
//   number, else (to..., done); 6: (from, to..., done) when, besides, the 6th is a function or nil,
//   else (to..., done, argument); 4 and 7 as above.
// A script-made property belongs to no list: its interpolation advances only when its own update
// step runs.
#include <cstdint>
#include <type_traits>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/scene/Easing.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/RectFProperty.h"
#include "tessel7/scene/SizeProperty.h"
#include "tessel7/scene/Vector2Property.h"
#include "tessel7/scene/Vector3Property.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using ostrim::fixed;
using ostrim::LuaObjectRef;

template <class P>
using ValueOf = typename P::Value;

// (from, to, frames, delay, easing[, done[, argument]])
template <class P, class... Refs>
void InterpolateFrom(P& property, const ValueOf<P>& from, const ValueOf<P>& to, int32_t frames, int32_t delay,
                     Interpolate easing, Refs... refs) {
  property.Interpolate(from, to, frames, delay, easing, refs...);
}

// (to, frames, delay, easing[, done[, argument]]), from the current value.
template <class P, class... Refs>
void InterpolateTo(P& property, const ValueOf<P>& to, int32_t frames, int32_t delay, Interpolate easing,
                   Refs... refs) {
  const ValueOf<P> from = property.value;
  property.Interpolate(from, to, frames, delay, easing, refs...);
}

template <class P>
void ClearInterpolate(P& property) {
  property.ClearInterpolate();
}

template <class P>
ValueOf<P> Get(P& property) {
  return property.value;
}

template <class P>
void Set(P& property, const ValueOf<P>& value) {
  property.value = value;
  property.FireChanged();
}

template <class P, auto Member>
fixed GetComponent(P& property) {
  return property.value.*Member;
}

template <class P, auto Member>
void SetComponent(P& property, fixed component) {
  property.value.*Member = component;
  property.FireChanged();
}

void SetRect(RectFProperty& property, fixed x, fixed y, fixed width, fixed height) {
  Set(property, RectF(x, y, width, height));
}

template <auto Member>
float GetSizeFloat(SizeProperty& property) {
  return (property.value.*Member).ToFloat();
}

template <auto Member>
void SetSizeFloat(SizeProperty& property, float length) {
  SetComponent<SizeProperty, Member>(property, ostrim::FixedFromFloat(length));
}

void SetPath(FilepathProperty& property, const BString& path) {
  property.value = path;
  property.changed.Fire(property.value);
}

BString GetPath(FilepathProperty& property) { return property.value; }

// The value forms are tried in the order the dispatcher tests them (see the head of this file).
template <class P>
MethodRow InterpolateRow() {
  using Function5 = Arg<6, word::Function>;  // the 5th argument after the object
  using Function6 = Arg<7, word::Function>;
  if constexpr (std::is_same_v<ValueOf<P>, fixed>)
    return Overloaded<Call<&InterpolateTo<P>>,                                       //
                      Call<&InterpolateTo<P, LuaObjectRef>, Function5>,              //
                      Call<&InterpolateFrom<P>>,                                     //
                      Call<&InterpolateTo<P, LuaObjectRef, LuaObjectRef>, Function5>,  //
                      Call<&InterpolateFrom<P, LuaObjectRef>, Function6>,            //
                      Call<&InterpolateFrom<P, LuaObjectRef, LuaObjectRef>, Function6>>(u"Interpolate");
  else
    return Overloaded<Call<&InterpolateTo<P>>,                                       //
                      Call<&InterpolateFrom<P>>,                                     //
                      Call<&InterpolateTo<P, LuaObjectRef>, Function5>,              //
                      Call<&InterpolateFrom<P, LuaObjectRef>, Function6>,            //
                      Call<&InterpolateTo<P, LuaObjectRef, LuaObjectRef>, Function5>,  //
                      Call<&InterpolateFrom<P, LuaObjectRef, LuaObjectRef>, Function6>>(u"Interpolate");
}

// The members every typed property has: interpolation, Get and Set, "value".
template <class P>
ClassTable<P>& Animatable(ClassTable<P>& table) {
  return table
      .Methods({
          InterpolateRow<P>(),
          Method<&ClearInterpolate<P>>(u"ClearInterpolate"),
          Method<&Get<P>>(u"Get"),
          Method<&Set<P>>(u"Set"),
      })
      .Attributes({Attribute<&Get<P>, &Set<P>>(u"value")});
}

template <class P, auto Member>
MethodRow Getter(const char16_t* name) {
  return Method<&GetComponent<P, Member>>(name);
}
template <class P, auto Member>
MethodRow Setter(const char16_t* name) {
  return Method<&SetComponent<P, Member>>(name);
}
template <class P, auto Member>
AttributeRow Component(const char16_t* name) {
  return Attribute<&GetComponent<P, Member>, &SetComponent<P, Member>>(name);
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(Enumeration<Interpolate>(u"Interpolate", u"_p_Interpolate", u"Interpolate *"));

  ClassTable<FixedProperty> fixedProperty(u"FixedProperty", u"_p_tessel7__FixedProperty", u"tessel7::FixedProperty *");
  // An initial value comes only as an "ostrim::fixed *" object, which no script makes: a number
  // is taken for the property to copy and refused.
  module.Add(PlainType<fixed>(u"_p_ostrim__fixed", u"ostrim::fixed *"));
  fixedProperty.Constructors<Constructor<FixedProperty>,
                             Call<&detail::New<FixedProperty, const fixed&>, Arg<1, word::Object>, Ret<word::New>>,
                             Constructor<FixedProperty, const FixedProperty&>>();
  module.Add(Animatable(fixedProperty));

  ClassTable<RectFProperty> rectProperty(u"RectFProperty", u"_p_tessel7__RectFProperty", u"tessel7::RectFProperty *");
  rectProperty
      .Constructors<Constructor<RectFProperty>, Constructor<RectFProperty, const RectF&>,
                    Constructor<RectFProperty, const RectFProperty&>>()
      .Methods({
          Method<&SetRect>(u"set"),
          Getter<RectFProperty, &RectF::x>(u"GetXFixed"),
          Getter<RectFProperty, &RectF::y>(u"GetYFixed"),
          Getter<RectFProperty, &RectF::width>(u"GetWidthFixed"),
          Getter<RectFProperty, &RectF::height>(u"GetHeightFixed"),
          Setter<RectFProperty, &RectF::x>(u"SetX"),
          Setter<RectFProperty, &RectF::y>(u"SetY"),
          Setter<RectFProperty, &RectF::width>(u"SetWidth"),
          Setter<RectFProperty, &RectF::height>(u"SetHeight"),
      })
      .Attributes({
          Component<RectFProperty, &RectF::x>(u"x"),
          Component<RectFProperty, &RectF::y>(u"y"),
          Component<RectFProperty, &RectF::width>(u"width"),
          Component<RectFProperty, &RectF::height>(u"height"),
      });
  module.Add(Animatable(rectProperty));

  module.Add(ClassTable<SizeProperty>(u"Size", u"_p_tessel7__SizeProperty", u"tessel7::SizeProperty *")
                 .Note("`Size()` takes no arguments and ignores any: `Size(300, 40)` is 0 x 0. A node's size is "
                       "its own `Size`: set it with `node.Size.width, node.Size.height = 300, 40`.")
                 .Constructors<Constructor<SizeProperty>>()
                 .Methods({
                     Method<&GetSizeFloat<&Size::width>>(u"GetWidthFloat"),
                     Method<&GetSizeFloat<&Size::height>>(u"GetHeightFloat"),
                     Method<&SetSizeFloat<&Size::width>>(u"SetWidthFloat"),
                     Method<&SetSizeFloat<&Size::height>>(u"SetHeightFloat"),
                 })
                 .Attributes({
                     Attribute<&GetSizeFloat<&Size::width>, &SetSizeFloat<&Size::width>>(u"width"),
                     Attribute<&GetSizeFloat<&Size::height>, &SetSizeFloat<&Size::height>>(u"height"),
                 }));

  ClassTable<Vector2Property> vector2Property(u"Vector2Property", u"_p_tessel7__Vector2Property",
                                              u"tessel7::Vector2Property *");
  vector2Property
      .Constructors<Constructor<Vector2Property>, Constructor<Vector2Property, const Vector2&>,
                    Constructor<Vector2Property, const Vector2Property&>>()
      .Methods({
          Getter<Vector2Property, &Vector2::x>(u"GetX"),
          Getter<Vector2Property, &Vector2::y>(u"GetY"),
          Setter<Vector2Property, &Vector2::x>(u"SetX"),
          Setter<Vector2Property, &Vector2::y>(u"SetY"),
      })
      .Attributes({
          Component<Vector2Property, &Vector2::x>(u"x"),
          Component<Vector2Property, &Vector2::y>(u"y"),
      });
  module.Add(Animatable(vector2Property));

  ClassTable<Vector3Property> vector3Property(u"Vector3Property", u"_p_tessel7__Vector3Property",
                                              u"tessel7::Vector3Property *");
  vector3Property
      .Constructors<Constructor<Vector3Property>, Constructor<Vector3Property, const Vector3&>,
                    Constructor<Vector3Property, const Vector3Property&>>()
      .Methods({
          Getter<Vector3Property, &Vector3::x>(u"GetX"),
          Getter<Vector3Property, &Vector3::y>(u"GetY"),
          Getter<Vector3Property, &Vector3::z>(u"GetZ"),
          Setter<Vector3Property, &Vector3::x>(u"SetX"),
          Setter<Vector3Property, &Vector3::y>(u"SetY"),
          Setter<Vector3Property, &Vector3::z>(u"SetZ"),
      })
      .Attributes({
          Component<Vector3Property, &Vector3::x>(u"x"),
          Component<Vector3Property, &Vector3::y>(u"y"),
          Component<Vector3Property, &Vector3::z>(u"z"),
      });
  module.Add(Animatable(vector3Property));

  module.Add(ClassTable<FilepathProperty>(u"FilepathProperty", u"_p_tessel7__FilepathProperty",
                                          u"tessel7::FilepathProperty *")
                 .Constructors<Constructor<FilepathProperty>>()
                 .Methods({
                     Method<&GetPath>(u"Get"),
                     Method<&SetPath>(u"Set"),
                 })
                 .Attributes({Attribute<&GetPath, &SetPath>(u"value")}));
  return true;
}();

}  // namespace
