// bind_timer.cpp - the script class of timers, "timer": made running with an interval in seconds
// and an optional context value, its event "OnElapsed" fires with the context at every elapse. A
// system timer that can't be made reaches the script as a script error with the engine's text.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/script/timer.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using ostrim::fixed;
using ostrim::LuaObjectRef;
using ostrim::timer;

const bool kRegistered = [] {
  Tessel7Module().Add(ClassTable<timer>(u"timer", u"_p_ostrim__timer", u"ostrim::timer *")
                          .Constructors<Constructor<timer, fixed>, Constructor<timer, fixed, LuaObjectRef>>()
                          .Methods({
                              Method<&timer::Start>(u"Start"),
                              Method<&timer::Stop>(u"Stop"),
                              Method<&timer::GetInterval>(u"GetInterval"),
                              Method<&timer::SetInterval>(u"SetInterval"),
                              Method<&timer::GetContext>(u"GetContext"),
                              Method<&timer::SetContext>(u"SetContext"),
                          })
                          .Attributes({
                              Attribute<&timer::GetInterval, &timer::SetInterval>(u"interval"),
                              Attribute<&timer::GetContext, &timer::SetContext>(u"context"),
                              Attribute<&timer::GetOnElapsed>(u"OnElapsed")
                         .Note("handler(context): the interval elapsed; the timer's context value"),
                          }));
  return true;
}();

}  // namespace
