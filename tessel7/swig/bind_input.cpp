// bind_input.cpp - the script classes of the movie's input objects: the key record "Key", the
// keyboard "Keyboard" with its two events, and the pointer "Mouse" with its four events and last
// position. Every scene sees its movie's own keyboard and pointer as the globals "Keyboard" and
// "Mouse" (borrowed); scripts may make further ones, which nothing fires.
#include "Tessel7Module.h"
#include "tessel7/Key.h"
#include "tessel7/Keyboard.h"
#include "tessel7/Mouse.h"
#include "tessel7/swig/SwigBinding.h"

namespace {

using namespace ostrim::swig;
using tessel7::Key;
using tessel7::Keyboard;
using tessel7::Mouse;

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<Key>(u"Key", u"_p_tessel7__Key", u"tessel7::Key *")
                 .Constructors<Constructor<Key>>()
                 .Attributes({
                     Attribute<&Key::Code>(u"Code"),
                     Attribute<&Key::Char>(u"Char"),
                     Attribute<&Key::Repeat>(u"Repeat"),
                 }));
  module.Add(ClassTable<Keyboard>(u"Keyboard", u"_p_tessel7__Keyboard", u"tessel7::Keyboard *")
                 .Constructors<Constructor<Keyboard>>()
                 .Attributes({
                     Attribute<&Keyboard::onKeyDown>(u"onKeyDown"),
                     Attribute<&Keyboard::onKeyUp>(u"onKeyUp"),
                 }));
  module.Add(ClassTable<Mouse>(u"Mouse", u"_p_tessel7__Mouse", u"tessel7::Mouse *")
                 .Constructors<Constructor<Mouse>>()
                 .Methods({
                     Method<&Mouse::GetX>(u"GetX"),
                     Method<&Mouse::GetY>(u"GetY"),
                 })
                 .Attributes({
                     Attribute<&Mouse::GetX>(u"x"),
                     Attribute<&Mouse::GetY>(u"y"),
                     Attribute<&Mouse::onDown>(u"onDown"),
                     Attribute<&Mouse::onUp>(u"onUp"),
                     Attribute<&Mouse::onDoubleClick>(u"onDoubleClick"),
                     Attribute<&Mouse::onMove>(u"onMove"),
                 }));
  return true;
}();

}  // namespace
