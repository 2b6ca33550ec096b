// bind_value.cpp - the script classes of two small values: "RectF" (x, y, width, height in 16.16)
// and "Color" (four bytes, opaque white unless given; each component keeps the low 8 bits of its
// number). Scripts make them to pass them to engine operations and get copies of them back; a
// script-made value is the script's and is deleted when collected. A colour has no members.
#include <cstdint>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/Color.h"
#include "tessel7/foundation/RectF.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using ostrim::fixed;

void SetRect(RectF& rect, fixed x, fixed y, fixed width, fixed height) { rect = RectF(x, y, width, height); }

template <auto Member>
constexpr auto kGet = &detail::GetMember<Member>;
template <auto Member>
constexpr auto kSet = &detail::SetMember<Member>;

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<RectF>(u"RectF", u"_p_tessel7__RectF", u"tessel7::RectF *")
                 .Constructors<Constructor<RectF>, Constructor<RectF, fixed, fixed, fixed, fixed>>()
                 .Methods({
                     Method<&SetRect>(u"set"),
                     Method<kGet<&RectF::x>>(u"GetX"),
                     Method<kGet<&RectF::y>>(u"GetY"),
                     Method<kGet<&RectF::width>>(u"GetWidth"),
                     Method<kGet<&RectF::height>>(u"GetHeight"),
                     Method<kSet<&RectF::x>>(u"SetX"),
                     Method<kSet<&RectF::y>>(u"SetY"),
                     Method<kSet<&RectF::width>>(u"SetWidth"),
                     Method<kSet<&RectF::height>>(u"SetHeight"),
                 })
                 .Attributes({
                     Attribute<&RectF::x>(u"x"),
                     Attribute<&RectF::y>(u"y"),
                     Attribute<&RectF::width>(u"width"),
                     Attribute<&RectF::height>(u"height"),
                 }));
  module.Add(ClassTable<Color>(u"Color", u"_p_tessel7__Color", u"tessel7::Color *")
                 .Constructors<Constructor<Color>, Constructor<Color, uint8_t, uint8_t, uint8_t>,
                               Constructor<Color, uint8_t, uint8_t, uint8_t, uint8_t>>());
  return true;
}();

}  // namespace
