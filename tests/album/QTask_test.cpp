// Tests of driving a resumable task: a passed deadline still makes one step a call, the states
// and ticks, and RunToEnd.
#include "QTask.h"

#include <gtest/gtest.h>

#include "support/ScopedVirtualClock.h"

namespace {

// Ends after `total` steps; records whether each step ran under RunToEnd.
struct CountingTask : QTask {
  int total = 0;
  int steps = 0;
  int stepsToEnd = 0;
  bool Step() override {
    ++steps;
    if (m_RunToEnd) ++stepsToEnd;
    return steps < total;
  }
};

TEST(QTaskTest, APassedDeadlineStillStepsOnceACallUntilTheTaskEnds) {
  CountingTask task;
  task.total = 3;
  const uint32_t passed = 0;  // every tick count has reached it
  task.RunUntil(passed);
  EXPECT_EQ(task.steps, 1);
  EXPECT_EQ(task.m_State, QTask::kRunning);
  task.RunUntil(passed);
  task.RunUntil(passed);
  EXPECT_EQ(task.steps, 3);
  EXPECT_EQ(task.m_State, QTask::kEnded);
  task.RunUntil(passed);
  EXPECT_EQ(task.steps, 3) << "an ended task is not stepped";
}

TEST(QTaskTest, AFarDeadlineRunsTheTaskToItsEndInOneCall) {
  CountingTask task;
  task.total = 50;
  task.RunUntil(0xFFFFFFFFu);
  EXPECT_EQ(task.steps, 50);
  EXPECT_EQ(task.m_State, QTask::kEnded);
  EXPECT_EQ(task.stepsToEnd, 0);
}

TEST(QTaskTest, RunToEndStepsInOneGoAndAnEndedTaskOnlyClearsTheFlag) {
  CountingTask task;
  task.total = 4;
  task.RunUntil(0);
  task.RunToEnd();
  EXPECT_EQ(task.steps, 4);
  EXPECT_EQ(task.stepsToEnd, 3);
  EXPECT_EQ(task.m_State, QTask::kEnded);
  task.RunToEnd();
  EXPECT_EQ(task.steps, 4);
  EXPECT_FALSE(task.m_RunToEnd);
}

}  // namespace
