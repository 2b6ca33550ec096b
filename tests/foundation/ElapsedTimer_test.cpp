// Tests of the stopwatch under the virtual clock: running time without the stopped stretches,
// readings since the previous reading, and Advance on a stopped and on a running stopwatch.
#include "tessel7/foundation/ElapsedTimer.h"

#include <gtest/gtest.h>

#include "support/ScopedVirtualClock.h"

namespace {

class ElapsedTimerTest : public ::testing::Test {
 protected:
  t7test::ScopedVirtualClock clock{5000};  // the counter reads 5 s at the start
};

}  // namespace

TEST_F(ElapsedTimerTest, RunningTimeLeavesOutTheStoppedStretches) {
  ElapsedTimer timer;
  EXPECT_TRUE(timer.IsStopped());
  timer.Start();
  clock.Advance(2000);
  timer.Stop();
  clock.Advance(1000);
  EXPECT_FLOAT_EQ(timer.GetTime(), 2.0f);
  EXPECT_FLOAT_EQ(timer.GetAbsoluteTime(), 7.0f);  // the stop reading
  timer.Start();
  EXPECT_FALSE(timer.IsStopped());
  clock.Advance(500);
  EXPECT_FLOAT_EQ(timer.GetTime(), 2.5f);
  EXPECT_FLOAT_EQ(timer.GetAbsoluteTime(), 8.5f);  // now
}

TEST_F(ElapsedTimerTest, ElapsedTimeIsSinceThePreviousReading) {
  ElapsedTimer timer;
  timer.Start();
  clock.Advance(250);
  EXPECT_FLOAT_EQ(timer.GetElapsedTime(), 0.25f);
  clock.Advance(100);
  EXPECT_FLOAT_EQ(timer.GetElapsedTime(), 0.1f);
  clock.Advance(50);
  timer.Stop();
  clock.Advance(1000);
  EXPECT_FLOAT_EQ(timer.GetElapsedTime(), 0.0f);  // Stop took the reading
  EXPECT_FLOAT_EQ(timer.GetElapsedTime(), 0.0f);
}

TEST_F(ElapsedTimerTest, AdvanceAddsATenthOfASecond) {
  ElapsedTimer stopped;
  stopped.Start();
  clock.Advance(1000);
  stopped.Stop();
  stopped.Advance();
  EXPECT_FLOAT_EQ(stopped.GetTime(), 1.1f);
  EXPECT_FLOAT_EQ(stopped.GetElapsedTime(), 0.1f);
  stopped.Start();  // the advance stays in the running time
  clock.Advance(400);
  EXPECT_FLOAT_EQ(stopped.GetTime(), 1.5f);

  ElapsedTimer running;
  running.Start();
  clock.Advance(1000);
  running.Advance();
  EXPECT_FLOAT_EQ(running.GetTime(), 1.1f);
  EXPECT_FLOAT_EQ(running.GetElapsedTime(), 1.1f);
  clock.Advance(500);  // later readings keep following the counter
  EXPECT_FLOAT_EQ(running.GetElapsedTime(), 0.5f);
  EXPECT_FLOAT_EQ(running.GetTime(), 1.6f);
  running.Stop();
  clock.Advance(500);
  EXPECT_FLOAT_EQ(running.GetTime(), 1.6f);
}
