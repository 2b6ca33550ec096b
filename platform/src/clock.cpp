// clock.cpp - the real clock (CLOCK_MONOTONIC, local time from the C library, idle time from
// /proc/stat) and the virtual clock.
#include "platform/clock.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace platform {
namespace {

// Gives the program its time through one replaceable Clock: the free functions ask whatever
// g_clock points to, which is the real clock until SetClock installs another. The real clock reads
// the system; the virtual one stands still until it is advanced, and keeps its counter and
// calendar under a lock so that both move together. Both build their calendar times here, where
// the year counted from 1900 and the month counted from 0 become ordinary numbers.
LocalTime FromTm(const std::tm& tm, uint16_t milliseconds) {
  LocalTime t;
  t.year = static_cast<uint16_t>(tm.tm_year + 1900);
  t.month = static_cast<uint16_t>(tm.tm_mon + 1);
  t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  t.day = static_cast<uint16_t>(tm.tm_mday);
  t.hour = static_cast<uint16_t>(tm.tm_hour);
  t.minute = static_cast<uint16_t>(tm.tm_min);
  t.second = static_cast<uint16_t>(tm.tm_sec);
  t.milliseconds = milliseconds;
  return t;
}

class RealClock final : public Clock {
 public:
  // The time now, broken down by localtime_r or gmtime_r.
  static LocalTime Calendar(std::tm* (*breakDown)(const time_t*, std::tm*)) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm;
    breakDown(&ts.tv_sec, &tm);
    return FromTm(tm, static_cast<uint16_t>(ts.tv_nsec / 1000000));
  }
  int64_t MonotonicNanoseconds() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  LocalTime Local() override { return Calendar(localtime_r); }
  LocalTime Utc() override { return Calendar(gmtime_r); }
  void Sleep(uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  // The idle and I/O-wait ticks of the "cpu" line, shared out over the processors.
  uint32_t IdleMilliseconds() override {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    uint64_t user = 0, nice = 0, system = 0, idle = 0, waiting = 0;
    if (!(stat >> cpu >> user >> nice >> system >> idle >> waiting) || cpu != "cpu") return 0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (ticksPerSecond <= 0 || processors <= 0) return 0;
    // The line sums the ticks of the processors, so the result is an average for one of them. With
    // 52000 ticks, 100 ticks a second and 4 processors it is 130000 ms.
    return static_cast<uint32_t>((idle + waiting) * 1000 / uint64_t(ticksPerSecond) / uint64_t(processors));
  }
};

RealClock g_realClock;
std::atomic<Clock*> g_clock{&g_realClock};

// The virtual clock's calendar starts here (UTC, so tests do not depend on the time zone).
constexpr time_t kVirtualEpoch = 1767225600;  // 2026-01-01 00:00:00

}  // namespace

// Null brings the real clock back. Only the pointer is kept, so the clock must outlive its time in
// use.
void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_realClock); }

int64_t PerformanceCounter() { return g_clock.load()->MonotonicNanoseconds(); }
int64_t PerformanceFrequency() { return 1000000000; }
// The cast keeps the low 32 bits, so the tick wraps to 0 after about 49.7 days; compare ticks by
// unsigned subtraction.
uint32_t TickCount() { return static_cast<uint32_t>(g_clock.load()->MonotonicNanoseconds() / 1000000); }
LocalTime GetLocalTime() { return g_clock.load()->Local(); }
LocalTime GetSystemTime() { return g_clock.load()->Utc(); }
void Sleep(uint32_t milliseconds) { g_clock.load()->Sleep(milliseconds); }
uint32_t IdleTime() { return g_clock.load()->IdleMilliseconds(); }

// The start tick sets only the counter; the calendar begins at kVirtualEpoch whatever the tick.
VirtualClock::VirtualClock(uint32_t startTick) : m_now(int64_t(startTick) * 1000000) {
  std::tm tm;
  gmtime_r(&kVirtualEpoch, &tm);
  m_local = FromTm(tm, 0);
}

int64_t VirtualClock::MonotonicNanoseconds() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_now;
}

LocalTime VirtualClock::Local() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_local;
}

// Returns without waiting: the time moves on by the whole sleep at once, and the yield lets other
// threads run, so a loop that sleeps does not starve them.
void VirtualClock::Sleep(uint32_t milliseconds) {
  Advance(milliseconds);
  std::this_thread::yield();
}

uint32_t VirtualClock::IdleMilliseconds() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_idle;
}

void VirtualClock::AdvanceIdle(uint32_t milliseconds) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_idle += milliseconds;
}

void VirtualClock::Advance(uint32_t milliseconds) { AdvanceNanoseconds(int64_t(milliseconds) * 1000000); }

void VirtualClock::AdvanceNanoseconds(int64_t nanoseconds) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Whole milliseconds are compared before and after, so fractions add up in m_now and are not
  // lost. From 1.6 ms, a step of 0.5 ms reaches 2.1 ms and moves the calendar by 1 ms.
  const int64_t before = m_now / 1000000;
  m_now += nanoseconds;
  // The calendar moves by whole milliseconds with the counter.
  std::tm tm{};
  tm.tm_year = m_local.year - 1900;
  tm.tm_mon = m_local.month - 1;
  tm.tm_mday = m_local.day;
  tm.tm_hour = m_local.hour;
  tm.tm_min = m_local.minute;
  tm.tm_sec = m_local.second;
  const int64_t ms = m_local.milliseconds + (m_now / 1000000 - before);
  // timegm and gmtime_r carry the seconds over into minutes, days and years, and work out the day
  // of the week anew.
  time_t seconds = timegm(&tm) + static_cast<time_t>(ms / 1000);
  gmtime_r(&seconds, &tm);
  m_local = FromTm(tm, static_cast<uint16_t>(ms % 1000));
}

// Sets the calendar alone; the counter does not jump, and later advances go on from the new time.
void VirtualClock::SetLocal(const LocalTime& time) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_local = time;
}

}  // namespace platform
