// PropertyAttribute.h - the rows of attributes that hold a scene object's own property objects
// (a node's "Position", a camera's "Viewport", a sprite's "Size" ...): reading pushes the object's
// property, borrowed; assigning takes a property object of the same class and copies its value
// into the object's property through Set, which fires the change event only on a change. The two
// objects stay apart.
#pragma once

#include "tessel7/bindings/SwigBinding.h"

namespace ostrim::swig {

template <class Getter>
struct PropertyGetter;
template <class Owner, class Property>
struct PropertyGetter<Property& (Owner::*)()> {
  using OwnerType = Owner;
  using PropertyType = Property;
};

template <auto Get>
void AssignProperty(typename PropertyGetter<decltype(Get)>::OwnerType& owner,
                    const typename PropertyGetter<decltype(Get)>::PropertyType& value) {
  (owner.*Get)().Set(value.Get());
}

template <auto Get>
AttributeRow PropertyAttribute(const char16_t* name) {
  return Attribute<Get, &AssignProperty<Get>>(name);
}

}  // namespace ostrim::swig
