// bind_vector.cpp - the script classes of the engine's vectors: "Vector2" and "Vector3" (16.16
// components) and "Vector3F" (float components). Scripts make them, read and write the components
// of the last two, and pass them to engine operations (a Vector2 only crosses: it has no members);
// a script-made vector is the script's and is deleted when collected.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/Vector2.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/foundation/Vector3F.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using ostrim::fixed;

// A component of a Vector3F; its setter given nil for the vector does nothing.
template <float Vector3F::*Member>
float GetComponent(const Vector3F& vector) {
  return vector.*Member;
}
template <float Vector3F::*Member>
void SetComponent(Vector3F* vector, float value) {
  if (vector != nullptr) vector->*Member = value;
}
template <float Vector3F::*Member>
AttributeRow Component(const char16_t* name) {
  return Attribute<&GetComponent<Member>, &SetComponent<Member>>(name);
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<Vector2>(u"Vector2", u"_p_tessel7__Vector2", u"tessel7::Vector2 *")
                 .Constructors<Constructor<Vector2>, Constructor<Vector2, fixed, fixed>>());
  module.Add(ClassTable<Vector3>(u"Vector3", u"_p_tessel7__Vector3", u"tessel7::Vector3 *")
                 .Constructors<Constructor<Vector3>, Constructor<Vector3, fixed, fixed, fixed>>()
                 .Methods({
                     Method<&Vector3::GetX>(u"GetX"),
                     Method<&Vector3::GetY>(u"GetY"),
                     Method<&Vector3::GetZ>(u"GetZ"),
                     Method<&Vector3::SetX>(u"SetX"),
                     Method<&Vector3::SetY>(u"SetY"),
                     Method<&Vector3::SetZ>(u"SetZ"),
                 })
                 .Attributes({
                     Attribute<&Vector3::GetX, &Vector3::SetX>(u"x"),
                     Attribute<&Vector3::GetY, &Vector3::SetY>(u"y"),
                     Attribute<&Vector3::GetZ, &Vector3::SetZ>(u"z"),
                 }));
  module.Add(ClassTable<Vector3F>(u"Vector3F", u"_p_tessel7__Vector3F", u"tessel7::Vector3F *")
                 .Constructors<Constructor<Vector3F>, Constructor<Vector3F, float, float, float>>()
                 .Methods({
                     Method<&Vector3F::LengthSquared>(u"LengthSquared"),
                     Method<&Vector3F::Length>(u"Length"),
                     Method<&Vector3F::Normalize>(u"Normalize"),
                 })
                 .Attributes({
                     Component<&Vector3F::x>(u"x"),
                     Component<&Vector3F::y>(u"y"),
                     Component<&Vector3F::z>(u"z"),
                 }));
  return true;
}();

}  // namespace
