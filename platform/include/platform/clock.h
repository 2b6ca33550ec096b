// clock.h - the clock service: performance counter, the wrapping millisecond tick, local and UTC
// time, sleep and the system's idle time.
// Stands in for the phone's performance counter, tick count, local and system time and idle time.
// Every reading goes through one clock object, so tests can install a VirtualClock and move time by
// hand (and start the 32-bit tick close to its wrap).
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/export.h"

namespace platform {

// Local calendar time, as the phone's system-time record gives it.
struct LocalTime {
  uint16_t year = 0;
  uint16_t month = 0;      // 1..12
  uint16_t dayOfWeek = 0;  // 0 = Sunday
  uint16_t day = 0;        // 1..31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// The source of time. The real clock is monotonic; a VirtualClock is moved by hand.
class PLATFORM_API Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t MonotonicNanoseconds() = 0;  // never goes back
  virtual LocalTime Local() = 0;
  // The calendar time in UTC; a clock without a time zone (the virtual one) gives its Local().
  virtual LocalTime Utc() { return Local(); }
  virtual void Sleep(uint32_t milliseconds) = 0;
  // The time the processors spent idle, in milliseconds (per processor: all of them idle for a
  // second counts one second); it wraps at 2^32 as the tick does.
  virtual uint32_t IdleMilliseconds() = 0;
};

// Installs a clock for the whole process (null restores the real one). The caller keeps ownership.
PLATFORM_API void SetClock(Clock* clock);

PLATFORM_API int64_t PerformanceCounter();    // in counts of PerformanceFrequency() per second
PLATFORM_API int64_t PerformanceFrequency();  // 1,000,000,000
PLATFORM_API uint32_t TickCount();            // milliseconds, wraps at 2^32
PLATFORM_API LocalTime GetLocalTime();
PLATFORM_API LocalTime GetSystemTime();  // UTC, in the same record
PLATFORM_API void Sleep(uint32_t milliseconds);
PLATFORM_API uint32_t IdleTime();             // milliseconds, wraps at 2^32

// A clock that moves only when told. Sleep advances it by the time slept (so code that polls with
// sleeps still makes progress). TickCount starts at `startTick`; the idle time starts at 0 and
// moves only by AdvanceIdle.
class PLATFORM_API VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint32_t startTick = 0);
  int64_t MonotonicNanoseconds() override;
  LocalTime Local() override;
  void Sleep(uint32_t milliseconds) override;
  uint32_t IdleMilliseconds() override;

  void Advance(uint32_t milliseconds);
  void AdvanceIdle(uint32_t milliseconds);
  void AdvanceNanoseconds(int64_t nanoseconds);
  void SetLocal(const LocalTime& time);

 private:
  std::mutex m_lock;
  int64_t m_now;
  LocalTime m_local;
  uint32_t m_idle = 0;
};

}  // namespace platform
