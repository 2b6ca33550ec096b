// bind_stopwatch.cpp - the script classes of the stopwatches: "ElapsedTimer" on the performance
// counter (times in seconds) and "SystemTick" on the millisecond tick count (differences as decimal
// text, so that large values reach scripts whole), and the module function "SystemTick_GetTick".
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/ElapsedTimer.h"
#include "tessel7/foundation/SystemTick.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;

// A reset stopwatch runs from now, with every reading taken now: its time and its elapsed time
// start again at 0, also when it was stopped (the time since its stop is not counted).
void Reset(ElapsedTimer& timer) {
  timer = ElapsedTimer();
  timer.Start();
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<ElapsedTimer>(u"ElapsedTimer", u"_p_ElapsedTimer", u"ElapsedTimer *")
                 .Constructors<Constructor<ElapsedTimer>>()
                 .Methods({
                     Method<&Reset>(u"Reset"),
                     Method<&ElapsedTimer::Start>(u"Start"),
                     Method<&ElapsedTimer::Stop>(u"Stop"),
                     Method<&ElapsedTimer::Advance>(u"Advance"),
                     Method<&ElapsedTimer::GetAbsoluteTime>(u"GetAbsoluteTime"),
                     Method<&ElapsedTimer::GetTime>(u"GetTime"),
                     Method<&ElapsedTimer::GetElapsedTime>(u"GetElapsedTime"),
                     Method<&ElapsedTimer::IsStopped>(u"IsStopped"),
                 }));
  module.Add(ClassTable<SystemTick>(u"SystemTick", u"_p_SystemTick", u"SystemTick *")
                 .Constructors<Constructor<SystemTick>>()
                 .Methods({
                     Method<&SystemTick::TakeDown>(u"TakeDown"),
                     Method<&SystemTick::GetDiffAndTakeDown>(u"GetDiffAndTakeDown"),
                     Method<&SystemTick::GetDiff>(u"GetDiff"),
                     Method<&SystemTick::DiffGreaterThan>(u"DiffGreaterThan"),
                 }));
  module.AddFunctions({Function<&SystemTick::GetTick>(u"SystemTick_GetTick")});
  return true;
}();

}  // namespace
