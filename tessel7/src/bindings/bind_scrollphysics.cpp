// bind_scrollphysics.cpp - the script class "CListViewScrollPhysics": made with no argument, or
// for a window name (the engine's string object, which no script can make: scripts pass nil or get
// "Invalid argument 1") and an optional layout; fed a list's mouse events, it announces gestures
// through "OnGestureNotify". Its settings are plain members: writing one does nothing else.
// "GetLastPosition" hands out a copy of the latest sample's point held inside its script value, so
// the collector frees it with the value.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/lists/CListViewScrollPhysics.h"
#include "tessel7/lists/ILayout.h"
#include "tessel7/scene/WMMessage.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::CListViewScrollPhysics;
using Physics = CListViewScrollPhysics;

// Written against the Lua state because the result is a value held in its own handle, not a
// pointer to an engine object. The point is copied into a local first, since the push needs an
// address to copy from, and that local is gone once the function returns.
int GetLastPosition(lua_State* L) {
  const tessel7::Point point = detail::ArgReader<const Physics&, word::Object>::Read(L, 1)->GetLastPosition();
  // The push is given an address and a byte count, so Point has to stay a plain value that owns
  // nothing: a pointer inside it would be shared with the copy, and no copy constructor would run.
  // The type handed over is the one registered for tessel7::Point at the end of this file, and the
  // two must go on naming the same type.
  SwigPushValueCopy(L, &point, sizeof point, TypeSlot<tessel7::Point>::type);
  return 1;
}

// Runs once during static initialisation, before any script can use the class, and adds the class
// together with the two types that its signatures need.
const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  // The constructors differ in their number of arguments: none, the window name, or the window
  // name and a layout. In use, a script passes the pointer to MouseButtonDown, MouseMove and
  // MouseButtonUp, and OnGestureNotify then calls its handler without arguments, so the handler
  // has to read CurrentBehavior, Velocity and GetMovement() itself. As GetMovement uses up the
  // step, a handler should call it once and keep the result: after a pan of 5 pixels the first
  // call gives 5 and the next 0. That is also why it is a method only, while Velocity, which can
  // be read repeatedly, is an attribute too.
  module.Add(ClassTable<Physics>(u"CListViewScrollPhysics", u"_p_CListViewScrollPhysics", u"CListViewScrollPhysics *")
                 .Constructors<Constructor<Physics>, Constructor<Physics, const Bstrlib::BString*>,
                               Constructor<Physics, const Bstrlib::BString*, tessel7::ILayout*>>()
                 .Methods({
                     Method<&Physics::GetVelocityFactor>(u"GetVelocityFactor"),
                     Method<&Physics::SetVelocityFactor>(u"SetVelocityFactor"),
                     Method<&Physics::GetDistanceToPan>(u"GetDistanceToPan"),
                     Method<&Physics::SetDistanceToPan>(u"SetDistanceToPan"),
                     Method<&Physics::GetFlickUpThreshold>(u"GetFlickUpThreshold"),
                     Method<&Physics::SetFlickUpThreshold>(u"SetFlickUpThreshold"),
                     Method<&Physics::GetFlickDownThreshold>(u"GetFlickDownThreshold"),
                     Method<&Physics::SetFlickDownThreshold>(u"SetFlickDownThreshold"),
                     Method<&Physics::GetInitTimePeriod>(u"GetInitTimePeriod"),
                     Method<&Physics::SetInitTimePeriod>(u"SetInitTimePeriod"),
                     Method<&Physics::GetCurrentBehavior>(u"GetCurrentBehavior"),
                     Method<&Physics::SetCurrentBehavior>(u"SetCurrentBehavior"),
                     Method<&Physics::GetVelocity>(u"GetVelocity"),
                     Method<&Physics::MouseButtonDown>(u"MouseButtonDown")
                         .Note("feed it the list's pointer (window pixels, as Mouse.x and Mouse.y)"),
                     Method<&Physics::MouseButtonUp>(u"MouseButtonUp"),
                     Method<&Physics::MouseMove>(u"MouseMove"),
                     Method<&GetLastPosition>(u"GetLastPosition"),
                     Method<&Physics::OnQuenroGesture>(u"OnQuenroGesture"),
                     Method<&Physics::IsFlick>(u"IsFlick"),
                     Method<&Physics::StopFlick>(u"StopFlick"),
                     Method<&Physics::SetHScroll>(u"SetHScroll"),
                     Method<&Physics::GetFlickDirection>(u"GetFlickDirection"),
                     Method<&Physics::UpdateBehavior>(u"UpdateBehavior"),
                     Method<&Physics::GetMovement>(u"GetMovement")
                         .Note("the pan's step since the last call, in pixels (positive when the pointer went up); "
                               "the call consumes it: a second call for the same step gives 0"),
                 })
                 .Attributes({
                     Attribute<&Physics::GetVelocityFactor, &Physics::SetVelocityFactor>(u"VelocityFactor"),
                     Attribute<&Physics::GetDistanceToPan, &Physics::SetDistanceToPan>(u"DistanceToPan"),
                     Attribute<&Physics::GetFlickUpThreshold, &Physics::SetFlickUpThreshold>(u"FlickUpThreshold"),
                     Attribute<&Physics::GetFlickDownThreshold, &Physics::SetFlickDownThreshold>(
                         u"FlickDownThreshold"),
                     Attribute<&Physics::GetInitTimePeriod, &Physics::SetInitTimePeriod>(u"InitTimePeriod"),
                     Attribute<&Physics::GetCurrentBehavior, &Physics::SetCurrentBehavior>(u"CurrentBehavior")
                         .Note("0 idle, 1 pressed, 2 held, 3 tapped, 4 panning, 5 pan ended, 6 flicked"),
                     Attribute<&Physics::GetVelocity>(u"Velocity")
                         .Note("the flick's speed, for the list's ApplyMomentum"),
                     Attribute<&Physics::OnGestureNotify>(u"OnGestureNotify")
                         .Note("handler(): CurrentBehavior changed (read it, GetMovement() and Velocity)"),
                 }));
  // Unbound types: the window name's string object and the latest sample's point.
  module.Add(PlainType<Bstrlib::BString>(u"_p_ostrim__string", u"ostrim::string *"));
  // GetLastPosition tags its result with this type. PlainType gives it a name and no members, so
  // this table offers a script no x or y to read from the point.
  module.Add(PlainType<tessel7::Point>(u"_p_tessel7__Point", u"tessel7::Point *"));
  return true;
}();

}  // namespace
