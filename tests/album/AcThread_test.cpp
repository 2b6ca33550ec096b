// Tests of the worker thread: its loop, the pause, resume and stop handshake, the priority boost of
// waiting callers and the bounded waits, against a worker whose steps the test drives.
#include "AcThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "InstalledLogger.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/thread.h"
#include "support/ThreadStack.h"

namespace {

// Polls until `ready` holds, for at most ten seconds.
bool Eventually(const std::function<bool()>& ready) {
  for (int i = 0; i < 10000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ready();
}

// A step the test holds until it opens the gate; every step records the worker's level.
struct Steps {
  platform::Event gate{true, true};
  std::atomic<int> count{0};
  std::atomic<bool> held{false};  // a step waits at the closed gate
  std::atomic<int> level{-1};
  std::function<bool(int)> extra;  // asked after the gate with the step's number; false ends the loop

  bool Run() {
    const int number = ++count;
    held = true;
    gate.Wait();
    held = false;
    level = platform::CurrentThreadPriority();
    if (extra) return extra(number);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
};

class Worker : public AcThread {
 public:
  Worker(Steps& steps, uint32_t waitLimitMs = kWaitLimitMs)
      : AcThread(u"TestWorker", 4, waitLimitMs), m_steps(steps) {}
  ~Worker() override { Stop(); }
  bool PauseRequested() const { return m_PauseRequested != 0; }

 protected:
  bool RunOnce() override { return m_steps.Run(); }

 private:
  Steps& m_steps;
};

class AcThreadTest : public ::testing::Test {
 protected:
  // Closes the gate and waits until the worker is held inside a step.
  void HoldNextStep() {
    steps.gate.Reset();
    ASSERT_TRUE(Eventually([&] { return steps.held.load(); }));
  }

  albumtest::InstalledLogger log;
  Steps steps;
};

TEST_F(AcThreadTest, PauseWithWaitReturnsOnceTheStepEndsAndResumeGoesOn) {
  Worker worker(steps);
  worker.Start();
  EXPECT_TRUE(log.HasRecord("TP TestWorker 4"));
  HoldNextStep();
  auto pause = std::async(std::launch::async, [&] { return worker.Pause(true); });
  EXPECT_EQ(pause.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  steps.gate.Set();
  ASSERT_EQ(pause.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(pause.get());
  EXPECT_EQ(worker.GetState(), AcThread::Paused);
  const int paused = steps.count;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(steps.count, paused);
  for (const char* line : {"<<< AcThread::Pause(1) : Thread = TestWorker",
                           "AcThread::_ThreadRunningFunction(paused) : Thread = TestWorker",
                           ">>> AcThread::Pause : Thread = TestWorker"})
    EXPECT_TRUE(log.HasRecord(line)) << line;

  EXPECT_TRUE(worker.Resume());
  EXPECT_TRUE(Eventually([&] { return steps.count > paused + 2; }));
  EXPECT_TRUE(log.HasRecord("AcThread::_ThreadRunningFunction(resumed) : Thread = TestWorker"));
  EXPECT_EQ(worker.Stop(), AcThread::kExitStopped);
  EXPECT_TRUE(log.HasRecord("AcThread::_ThreadRunningFunction(stopped) : Thread = TestWorker"));
  EXPECT_TRUE(log.HasRecord("AcThread::_ThreadRunningFunction(exit) : Thread = TestWorker"));
  EXPECT_EQ(worker.Stop(), 0u);
}

// The worker's stack is its 64 KiB reservation (or a free stack of the system a little larger, or
// what a sanitizer's runtime adds to it), not the system's default of megabytes; its loop runs with
// the component model initialised for the thread, or without it (and says so) when that fails.
TEST_F(AcThreadTest, TheLoopRunsOnItsReservedStackWithTheComponentModelWhenItCanBeInitialised) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "initialisation fails" : "initialisation succeeds");
    platform::com::SetInitializeFailsForTest(fails);
    log.Clear();
    std::atomic<size_t> stack{0};
    std::atomic<int> initialised{-1};
    steps.extra = [&](int) {
      stack = t7test::CurrentThreadStackSize();
      initialised = platform::com::InitializedCount();
      return false;
    };
    Worker worker(steps);
    worker.Start();
    ASSERT_TRUE(Eventually([&] { return worker.GetExitCode() == AcThread::kExitEnded; }));
    platform::com::SetInitializeFailsForTest(false);
    EXPECT_GE(stack.load(), AcThread::kStackReservation);
    EXPECT_LE(stack.load(), 1024u * 1024) << "not the system's default";
    EXPECT_EQ(initialised.load(), fails ? 0 : 1);
    EXPECT_EQ(log.HasRecord("CoInitialize NG in athread"), fails);
  }
}

TEST_F(AcThreadTest, PauseThatOutwaitsTheLimitSaysSoAndReturns) {
  Worker worker(steps, 100);
  worker.Start();
  HoldNextStep();
  EXPECT_TRUE(worker.Pause(true));
  EXPECT_TRUE(log.HasRecord("AcThread: Pause thread end time out!"));
  steps.gate.Set();
  EXPECT_TRUE(Eventually([&] { return worker.GetState() == AcThread::Paused; }));
}

TEST_F(AcThreadTest, RepeatedPausesLogOnceMoreThenNothingAndTheLoopStaysPaused) {
  Worker worker(steps);
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return steps.count > 0; }));  // the loop has begun
  ASSERT_TRUE(worker.Pause(true));
  // The worker takes the request back just after it has said that it paused.
  ASSERT_TRUE(Eventually([&] { return !worker.PauseRequested(); }));
  log.Clear();
  EXPECT_TRUE(worker.Pause(true));
  EXPECT_TRUE(log.HasRecord("AcThread: pause before resumed"));
  EXPECT_TRUE(log.HasRecord(">>> AcThread::Pause : Thread = TestWorker"));
  log.Clear();
  EXPECT_TRUE(worker.Pause(true));
  EXPECT_EQ(log.Output().Text(), "");
  const int paused = steps.count;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(steps.count, paused);
  EXPECT_EQ(worker.GetState(), AcThread::Paused);
  worker.Resume();
  EXPECT_TRUE(Eventually([&] { return steps.count > paused; }));
}

TEST_F(AcThreadTest, StopFromInsideAStepReturnsOneAndTheLoopEndsAsStopped) {
  Worker worker(steps);
  std::atomic<unsigned> fromInside{99};
  steps.extra = [&](int number) {
    if (number == 3) fromInside = worker.Stop();
    return true;
  };
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return worker.GetExitCode() != 0; }));
  EXPECT_EQ(fromInside, 1u);
  EXPECT_EQ(steps.count, 3);
  EXPECT_EQ(worker.GetExitCode(), AcThread::kExitStopped);
  EXPECT_TRUE(log.HasRecord("AcThread::Stop : Thread = TestWorker"));
}

TEST_F(AcThreadTest, ALoopThatEndsByItselfLeavesStopAndPauseNothingToWaitFor) {
  Worker worker(steps);
  steps.extra = [](int number) { return number < 2; };
  worker.Start();
  ASSERT_TRUE(Eventually([&] { return worker.GetExitCode() != 0; }));
  ASSERT_TRUE(Eventually([&] { return worker.GetState() == AcThread::Stopped; }));
  EXPECT_EQ(worker.GetExitCode(), AcThread::kExitEnded);
  log.Clear();
  EXPECT_TRUE(worker.Pause(true));
  EXPECT_EQ(log.Output().Text(), "");
  EXPECT_EQ(worker.Stop(), 1u);
}

TEST_F(AcThreadTest, AHigherCallerLendsItsLevelForTheWaitAndTheLevelComesBack) {
  Worker worker(steps);
  worker.Start();
  HoldNextStep();
  platform::Thread caller;
  caller.SetPriority(2);
  std::atomic<bool> paused{false};
  caller.Start([&] { paused = worker.Pause(true); });
  ASSERT_TRUE(Eventually([&] { return log.HasRecord("AcThread::Pause(1) : Thread priority upgrade from 4 to 2"); }));
  EXPECT_TRUE(log.HasRecord("TP TestWorker 2"));
  steps.gate.Set();
  ASSERT_TRUE(caller.Join(10000));
  EXPECT_TRUE(paused);
  EXPECT_EQ(steps.level, 2);  // the held step ended at the caller's level
  worker.Resume();
  const int resumed = steps.count;
  ASSERT_TRUE(Eventually([&] { return steps.count > resumed; }));
  EXPECT_TRUE(Eventually([&] { return steps.level == 4; }));

  caller.Start([&] { worker.Stop(); });
  ASSERT_TRUE(caller.Join(10000));
  EXPECT_TRUE(log.HasRecord("AcThread::Stop(1) : Thread priority upgrade from 4 to 2"));
}

TEST_F(AcThreadTest, AStartAfterAStopWaitsForItsOwnPause) {
  Worker worker(steps);
  worker.Start();
  ASSERT_EQ(worker.Stop(), AcThread::kExitStopped);
  worker.Start();
  HoldNextStep();
  auto pause = std::async(std::launch::async, [&] { return worker.Pause(true); });
  EXPECT_EQ(pause.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  steps.gate.Set();
  ASSERT_EQ(pause.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(worker.GetState(), AcThread::Paused);
}

TEST_F(AcThreadTest, AStopRightAfterTheStartEndsTheThreadWhetherItsLoopHasBegunOrNot) {
  Worker worker(steps);
  for (int run = 0; run < 20; ++run) {
    worker.Start();
    ASSERT_EQ(worker.Stop(), AcThread::kExitStopped) << run;
  }
}

// A worker whose subclass leaves the stop to the base's destructor.
class Lingering : public AcThread {
 public:
  explicit Lingering(Steps& steps) : AcThread(u"Lingering", 4, 100), m_steps(steps) {}

 protected:
  bool RunOnce() override { return m_steps.Run(); }

 private:
  Steps& m_steps;
};

TEST_F(AcThreadTest, ADestructorWhoseThreadOutlivesTheLimitSaysSoAndWaitsOn) {
  steps.gate.Reset();
  auto worker = std::make_unique<Lingering>(steps);
  worker->Start();
  ASSERT_TRUE(Eventually([&] { return steps.held.load(); }));
  auto destroyed = std::async(std::launch::async, [&] { worker.reset(); });
  ASSERT_TRUE(Eventually([&] { return log.HasRecord("AcThread: Wait thread end time out and terminated by force"); }));
  EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  steps.gate.Set();
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(steps.count, 1);  // the held step ran to its end, and no other began
  EXPECT_TRUE(log.HasRecord("AcThread::_ThreadRunningFunction(stopped) : Thread = Lingering"));
}

}  // namespace
