// Tests of the clock service: the real clock moves forward, the virtual clock moves only when told
// and the 32-bit tick wraps.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "support/ScopedVirtualClock.h"

using namespace platform;

TEST(Clock, RealCounterMovesForward) {
  const int64_t a = PerformanceCounter();
  Sleep(2);
  EXPECT_GE(PerformanceCounter() - a, PerformanceFrequency() / 1000);
  EXPECT_GE(GetLocalTime().year, 2024);
  const uint32_t idle = IdleTime();
  EXPECT_GT(idle, 0u) << "a running system has been idle for some time";
}

TEST(Clock, VirtualClockMovesOnlyWhenTold) {
  t7test::ScopedVirtualClock clock(1000);
  EXPECT_EQ(TickCount(), 1000u);
  EXPECT_EQ(TickCount(), 1000u);
  clock.Advance(250);
  EXPECT_EQ(TickCount(), 1250u);
  Sleep(50);  // a sleep under the virtual clock moves it
  EXPECT_EQ(TickCount(), 1300u);
  EXPECT_EQ(IdleTime(), 0u);
  clock.AdvanceIdle(120);
  EXPECT_EQ(IdleTime(), 120u);
  EXPECT_EQ(TickCount(), 1300u) << "idle time moves on its own";
}

TEST(Clock, TickWrapsAndDifferencesSurvive) {
  t7test::ScopedVirtualClock clock(0xFFFFFFF0u);
  const uint32_t before = TickCount();
  clock.Advance(0x20);
  EXPECT_EQ(TickCount(), 0x10u);
  EXPECT_EQ(TickCount() - before, 0x20u);
}

TEST(Clock, VirtualCalendarFollowsTheCounter) {
  t7test::ScopedVirtualClock clock;
  LocalTime t;
  t.year = 2026, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 59, t.milliseconds = 900;
  clock.SetLocal(t);
  clock.Advance(200);
  const LocalTime now = GetLocalTime();
  EXPECT_EQ(now.year, 2027);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.milliseconds, 100);
  EXPECT_EQ(now.dayOfWeek, 5);  // a Friday
}
