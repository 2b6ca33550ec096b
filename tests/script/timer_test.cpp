// Tests of script timers under the virtual clock: elapses reach slots only through the pumped
// message queue and then the UI dispatcher, at most one waits per timer; the interval's
// milliseconds; stopping and re-timing; blocking parks timers and unblocking restarts them in
// parking order with one immediate fire each; timers destroyed or stopped while parked; copies on
// their own system timers; no UI dispatcher; the context and the navigated-out guard of script
// slots.
#include "tessel7/script/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/CapturedDebugOutput.h"
#include "support/MessagePump.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/script/LuaStatePool.h"

namespace {

using ostrim::fixed;
using ostrim::LuaObjectRef;
using ostrim::timer;

constexpr fixed Seconds(double s) { return fixed::FromRaw(static_cast<int32_t>(s * 65536)); }

// Records each fire of the timers it is connected to, by name.
struct FireLog {
  struct Name {
    FireLog* log;
    std::string name;
    void Hit() { log->fired.push_back(name); }
  };

  void Connect(timer& t, const std::string& name) {
    names.push_back(std::make_unique<Name>(Name{this, name}));
    t.ConnectMember(names.back().get(), &Name::Hit);
  }
  // What fired since the last call, joined by spaces.
  std::string Take() {
    std::string text;
    for (const auto& name : fired) text += (text.empty() ? "" : " ") + name;
    fired.clear();
    return text;
  }

  std::vector<std::unique_ptr<Name>> names;
  std::vector<std::string> fired;
};

class TimerTest : public ::testing::Test {
 protected:
  TimerTest() { CThreadDispatcher::RegisterDispatcher(ThreadID_UI, &ui); }
  ~TimerTest() override { ostrim::BlockTimer(false); }

  // Moves the clock on, pumping the thread's queue each millisecond as a running loop would, then
  // runs what the timers queued on the UI dispatcher.
  void Elapse(uint32_t ms) {
    t7test::AdvanceWhilePumping(clock, ms);
    ui.RunOperations();
  }
  size_t Count(const std::string& message) const {
    size_t count = 0;
    for (size_t at = output.Text().find(message); at != std::string::npos; at = output.Text().find(message, at + 1))
      ++count;
    return count;
  }

  t7test::ScopedVirtualClock clock;
  CThreadDispatcher ui;
  t7test::CapturedDebugOutput output;
  FireLog log;
};

TEST_F(TimerTest, ElapsesReachSlotsOnlyWhenPumpedAndThenThroughTheDispatcher) {
  timer t(Seconds(1));
  log.Connect(t, "t");
  clock.Advance(1500);  // nobody pumps: nothing is delivered
  ui.RunOperations();
  EXPECT_EQ(log.Take(), "");

  EXPECT_EQ(t7test::PumpPending(), 1u);
  EXPECT_EQ(log.Take(), "");  // the callback only queued the elapse
  EXPECT_FALSE(ui.Empty());
  ui.RunOperations();
  EXPECT_EQ(log.Take(), "t");

  Elapse(999);  // the period runs from the delivery
  EXPECT_EQ(log.Take(), "");
  Elapse(1);
  EXPECT_EQ(log.Take(), "t");
  EXPECT_EQ(output.Text(), "");
}

TEST_F(TimerTest, AtMostOneElapseWaitsPerTimer) {
  timer t(Seconds(0.1));
  timer other(Seconds(0.1));
  log.Connect(t, "t");
  log.Connect(other, "other");
  t7test::AdvanceWhilePumping(clock, 350);  // three periods pass while the dispatcher does not run
  ui.RunOperations();
  EXPECT_EQ(log.Take(), "t other");
  EXPECT_TRUE(ui.Empty());
}

TEST_F(TimerTest, IntervalsBecomeWholeMilliseconds) {
  const struct {
    fixed interval;
    uint32_t firstFireMs;
  } cases[] = {
      {Seconds(1), 1000},
      {Seconds(0.5), 500},
      {Seconds(0.0001), 10},  // 0 ms: the system's shortest interval
      {Seconds(-1), 10},      // a negative interval counts as 0 ms, not as a period of weeks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval.raw());
    timer t(c.interval);
    log.Connect(t, "t");
    EXPECT_EQ(t.GetInterval(), c.interval);
    Elapse(c.firstFireMs - 1);
    EXPECT_EQ(log.Take(), "");
    Elapse(1);
    EXPECT_EQ(log.Take(), "t");
  }
}

TEST_F(TimerTest, StoppingOrDestroyingWithdrawsTheWaitingElapse) {
  timer t(Seconds(0.1));
  auto destroyed = std::make_unique<timer>(Seconds(0.1));
  log.Connect(t, "t");
  log.Connect(*destroyed, "destroyed");
  t7test::AdvanceWhilePumping(clock, 100);
  EXPECT_FALSE(ui.Empty());
  t.Stop();
  destroyed.reset();
  Elapse(500);
  EXPECT_EQ(log.Take(), "");

  t.Start();
  t.Start();  // a running timer is left as it is
  Elapse(100);
  EXPECT_EQ(log.Take(), "t");
}

TEST_F(TimerTest, SetIntervalRestartsOnlyARunningTimer) {
  timer stopped(Seconds(1));
  stopped.Stop();
  stopped.SetInterval(Seconds(0.2));
  log.Connect(stopped, "stopped");
  timer running(Seconds(1));
  log.Connect(running, "running");

  Elapse(600);
  running.SetInterval(Seconds(0.5));  // the period starts anew
  Elapse(499);
  EXPECT_EQ(log.Take(), "");
  Elapse(1);
  EXPECT_EQ(log.Take(), "running");
  EXPECT_EQ(stopped.GetInterval(), Seconds(0.2));
}

TEST_F(TimerTest, BlockedTimersParkAndResumeInParkingOrderFiringOnceAtOnce) {
  timer late(Seconds(0.15));
  timer early(Seconds(0.1));
  timer slow(Seconds(1));  // does not elapse while blocked and keeps running
  log.Connect(late, "late");
  log.Connect(early, "early");
  log.Connect(slow, "slow");

  ostrim::BlockTimer(true);
  Elapse(200);
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(output.Text(),
            "orvantamain - Block timer \n"
            "orvantamain - Block and push timer \n"
            "orvantamain - Block and push timer \n");
  output.Clear();

  ostrim::BlockTimer(false);
  EXPECT_EQ(output.Text(), "orvantamain - Resume timer \n");
  ui.RunSingleOperation();  // one timer restarts per operation
  EXPECT_EQ(log.Take(), "");
  ui.RunSingleOperation();
  EXPECT_EQ(log.Take(), "early");
  ui.RunOperations();
  EXPECT_EQ(log.Take(), "late");
  EXPECT_EQ(Count("orvantamain - ResumeNextTimer \n"), 2u);

  Elapse(100);  // then each at its interval, from its restart
  EXPECT_EQ(log.Take(), "early");
  Elapse(50);
  EXPECT_EQ(log.Take(), "late");
}

TEST_F(TimerTest, UnblockingWithNothingParkedOnlyWrites) {
  ostrim::BlockTimer(true);
  ostrim::BlockTimer(false);
  EXPECT_EQ(output.Text(), "orvantamain - Block timer \norvantamain - Resume timer \n");
  EXPECT_TRUE(ui.Empty());
}

TEST_F(TimerTest, TimersDestroyedOrStoppedWhileParkedAreNotResumed) {
  auto destroyed = std::make_unique<timer>(Seconds(0.1));
  timer stopped(Seconds(0.1));
  timer kept(Seconds(0.1));
  log.Connect(*destroyed, "destroyed");
  log.Connect(stopped, "stopped");
  log.Connect(kept, "kept");
  ostrim::BlockTimer(true);
  Elapse(100);
  EXPECT_EQ(Count("Block and push timer"), 3u);

  destroyed.reset();
  stopped.Stop();
  ostrim::BlockTimer(false);
  ui.RunOperations();
  EXPECT_EQ(log.Take(), "kept");
  EXPECT_EQ(Count("ResumeNextTimer"), 1u);
  Elapse(100);
  EXPECT_EQ(log.Take(), "kept");
}

TEST_F(TimerTest, CopiesRunOnSystemTimersOfTheirOwn) {
  timer original(Seconds(0.1));
  log.Connect(original, "t");
  auto copy = std::make_unique<timer>(original);  // the slots come along
  Elapse(100);
  EXPECT_EQ(log.Take(), "t t");

  original.Stop();
  Elapse(100);
  EXPECT_EQ(log.Take(), "t");  // the copy still runs

  copy.reset();
  original.Start();
  Elapse(100);
  EXPECT_EQ(log.Take(), "t");  // destroying the copy left the original alone

  original.Stop();
  timer stoppedCopy(original);
  Elapse(200);
  EXPECT_EQ(log.Take(), "");
}

TEST_F(TimerTest, ACopyOfAParkedTimerIsParkedToo) {
  timer original(Seconds(0.1));
  log.Connect(original, "t");
  ostrim::BlockTimer(true);
  Elapse(100);
  timer copy(original);
  ostrim::BlockTimer(false);
  ui.RunOperations();
  EXPECT_EQ(log.Take(), "t t");
  EXPECT_EQ(Count("ResumeNextTimer"), 2u);
}

TEST_F(TimerTest, WithoutAUIDispatcherElapsesAreDroppedAndNothingIsParked) {
  CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, &ui);
  timer t(Seconds(0.1));
  log.Connect(t, "t");
  ostrim::BlockTimer(true);
  t7test::AdvanceWhilePumping(clock, 250);
  ostrim::BlockTimer(false);
  EXPECT_EQ(output.Text(), "orvantamain - Block timer \norvantamain - Resume timer \n");

  CThreadDispatcher::RegisterDispatcher(ThreadID_UI, &ui);
  Elapse(100);  // the timer kept running
  EXPECT_EQ(log.Take(), "t");
}

// A prepared script state for the life of a test.
struct ScriptState {
  ScriptState() : L(LuaStatePool::CreateState()) {}
  ~ScriptState() { LuaStatePool::CloseState(L); }
  void Run(const char* code) const { ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1); }
  LuaObjectRef Global(const char* name) const {
    lua_getglobal(L, name);
    LuaObjectRef ref(ostrim::LuaObjectTable::GetProxy(L, -1));
    lua_pop(L, 1);
    return ref;
  }
  std::string Text(const char* expression) const {
    Run((std::string("result = ") + expression).c_str());
    lua_getglobal(L, "result");
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
  }
  lua_State* L;
};

TEST_F(TimerTest, ScriptSlotsGetTheContextAndSkipWhileNavigatedOut) {
  ScriptState script;
  script.Run("hits = {} function onTick(ctx) hits[#hits + 1] = ctx.name end "
             "first = {name = 'first'} second = {name = 'second'}");
  timer t(Seconds(0.1), script.Global("first"));
  t.GetOnElapsed()->connect(script.Global("onTick"));
  log.Connect(t, "engine");
  Elapse(100);
  EXPECT_EQ(script.Text("table.concat(hits, ' ')"), "first");
  EXPECT_EQ(log.Take(), "engine");

  t.SetContext(script.Global("second"));
  script.Run("LuaNavigatedOut = 'left'");
  Elapse(100);
  EXPECT_EQ(script.Text("table.concat(hits, ' ')"), "first");  // the script slot did not run
  EXPECT_EQ(log.Take(), "engine");                              // engine slots are not guarded
  EXPECT_TRUE(output.Contains("Event callback after NavigateOut ( rezor = left )"));

  script.Run("LuaNavigatedOut = nil");
  Elapse(100);
  EXPECT_EQ(script.Text("table.concat(hits, ' ')"), "first second");
}

}  // namespace
