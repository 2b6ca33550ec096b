// timer.h - the timers that scripts make, and the switch that holds every timer back.
// A timer elapses every interval and fires its event (the timer itself, OnElapsed to scripts) with
// its context value. It runs on a system timer without a window of the UI thread; the elapse never
// runs slots from the timer's callback but is posted to the dispatcher of ThreadID 0, so slots run
// from that dispatcher's queue, and a timer has at most one elapse waiting there: a newer elapse
// replaces one still queued. Script slots of the elapse do nothing while the script's page is
// navigated out ("LuaNavigatedOut").
//
// While BlockTimer(true) holds, each timer that elapses stops and is parked instead; BlockTimer(false)
// restarts the parked timers in the order they were parked, one per dispatcher operation, and each
// fires once at once. Without a ThreadID 0 dispatcher elapses are dropped and nothing restarts.
// Timers, the parking and the switch belong to the UI thread and take no lock.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/LuaSlot.h"

struct SwigTypeInfo;

namespace ostrim {

// The elapse: one argument, the timer's context.
using TimerElapsedEvent =
    event<void (*)(LuaObjectRef), 0, LuaSlot<void (*)(LuaObjectRef), LuaSlotGuard::NavigatedOut>>;

class TESSEL7_API timer : public TimerElapsedEvent {
 public:
  // A running timer; the interval is in seconds (milliseconds are taken in single precision and
  // truncated: 0.5 gives 500, 0.0001 gives 0, which the system raises to its shortest interval; a
  // negative interval counts as 0). Throws std::runtime_error "SetTimer returned an error." when
  // the system refuses the timer.
  explicit timer(fixed interval);
  timer(fixed interval, LuaObjectRef context);
  // The same slots, interval and context on a system timer of its own: running when `other` runs,
  // parked when it is parked, else stopped.
  timer(const timer& other);
  timer& operator=(const timer&) = delete;
  ~timer() override;

  // Starts a stopped timer (a running one is left as it is). Throws as the constructor does.
  void Start();
  // Stops the timer, withdraws its queued elapse and takes it out of the parked timers.
  void Stop();

  // Stores the interval; a running timer starts its period anew, a stopped one stays stopped.
  void SetInterval(fixed interval);
  fixed GetInterval() const { return m_interval; }
  void SetContext(LuaObjectRef context) { m_context = context; }
  LuaObjectRef GetContext() const { return m_context; }
  detail::ILuaEvent* GetOnElapsed() { return this; }

  // Restarts the first parked timer (unless timers are blocked), fires it at once, and posts itself
  // again while timers stay parked.
  static void ResumeNextTimer();

  // The script class's type record, set by the script module when it registers its classes; null
  // until then.
  static SwigTypeInfo* s_pvSwigType;

 private:
  // The system timer's callback, on the UI thread: queues the elapse, or parks the timer.
  static void __OnElapsed(platform::window::Handle window, uint32_t message, uintptr_t id, uint32_t time);
  // The queued elapse: fires the event of the timer that runs on that system timer, if any.
  static void OnElapsedByDispather(uintptr_t id);
  // Withdraws the queued elapse, if any.
  void CancelPending();

  uintptr_t m_id;      // the system timer; 0 while stopped
  unsigned m_pending;  // the queued elapse's operation ID; kNoOperation when none
  fixed m_interval;
  LuaObjectRef m_context;

  static constexpr unsigned kNoOperation = ~0u;
};

// Turns the blocking of timers on or off (see above); each call is written to the system debug
// output.
TESSEL7_API void BlockTimer(bool on);

}  // namespace ostrim
