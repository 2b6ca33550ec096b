// Tests of the event template with engine slots: connection rules, changes made by slots while the
// event fires (connect, disconnect, fire again, destroy the event), copies, answers of
// value-returning events and events connected to events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/CapturedDebugOutput.h"
#include "tessel7/script/event.h"

namespace {

using IntEvent = ostrim::event<void (*)(int), 0>;

// Records its calls and can act on an event from inside them.
struct Recorder {
  // All recorders of a fixture write to one vector, so a single comparison checks both which slots
  // ran and in what order across objects.
  std::vector<std::string>* log;
  std::string name;
  void OnFire(int value) { log->push_back(name + ":" + std::to_string(value)); }
  // Takes none of the event's arguments yet can be connected to it; the bare name in the log tells
  // this target apart from OnFire.
  void OnFireNoArguments() { log->push_back(name); }
};

struct EventFixture : ::testing::Test {
  std::vector<std::string> log;
  Recorder a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
  // Declared last and so destroyed first, while the recorders its slots point to still exist.
  IntEvent event;
};

TEST_F(EventFixture, ConnectingAnEqualLiveSlotTwiceIsRefused) {
  EXPECT_TRUE(event.ConnectMember(&a, &Recorder::OnFire));
  EXPECT_FALSE(event.ConnectMember(&a, &Recorder::OnFire));
  EXPECT_TRUE(event.ConnectMember(&b, &Recorder::OnFire));               // another object
  EXPECT_TRUE(event.ConnectMember(&a, &Recorder::OnFireNoArguments));  // another target
  EXPECT_EQ(event.GetConnectedCount(), 3);
  event.Fire(7);
  EXPECT_EQ(log, (std::vector<std::string>{"a:7", "b:7", "a"}));

  // Removes only the slot that matches both object and member: a's other slot and b's stay, so the
  // count goes from 3 to 2.
  event.DisconnectMember(&a, &Recorder::OnFire);
  event.DisconnectMember(&c, &Recorder::OnFire);  // matches nothing
  EXPECT_EQ(event.GetConnectedCount(), 2);
}

// The event keeps its first engine slot in place; once that slot goes, the next one takes its room.
TEST_F(EventFixture, SlotsComeAndGoInAnyOrderAndFireInConnectionOrder) {
  event.ConnectMember(&a, &Recorder::OnFire);
  event.ConnectMember(&b, &Recorder::OnFire);
  event.DisconnectMember(&a, &Recorder::OnFire);
  event.ConnectMember(&c, &Recorder::OnFire);
  // A reconnected object gets no earlier place back: a was first, but now fires after b and c.
  event.ConnectMember(&a, &Recorder::OnFireNoArguments);
  event.Fire(1);
  EXPECT_EQ(log, (std::vector<std::string>{"b:1", "c:1", "a"}));

  event.DisconnectAll();
  // Connected to an emptied event, so this is again the first slot, the case the copy below has to
  // handle.
  event.ConnectMember(&c, &Recorder::OnFireNoArguments);
  log.clear();
  event.Fire(2);
  EXPECT_EQ(log, (std::vector<std::string>{"c"}));
  IntEvent copy(event);  // its own slot, not the one in the original's room
  // The original is emptied before the copy fires, so the second "c" can come only from a slot the
  // copy owns.
  event.DisconnectAll();
  copy.Fire(3);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "c"}));
}

TEST_F(EventFixture, FiringWithoutSlotsChangesNothing) {
  event.Fire(1);
  EXPECT_FALSE(event.IsCalling());
  EXPECT_TRUE(event.empty());
}

TEST_F(EventFixture, IsCallingOnlyInsideAFiring) {
  // Starts false, so the test also fails if the probe is never called.
  bool seen = false;
  struct Probe {
    IntEvent* event;
    bool* seen;
    void OnFire(int) { *seen = event->IsCalling(); }
  } probe{&event, &seen};
  event.ConnectMember(&probe, &Probe::OnFire);
  EXPECT_FALSE(event.IsCalling());
  event.Fire(0);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(event.IsCalling());
}

// A slot that changes the event it is called by.
struct Actor {
  IntEvent* event;
  std::vector<std::string>* log;
  // May be empty, in which case the slot only logs. The entry is written before the action runs,
  // so it is there even when the action removes slots or destroys the event.
  std::function<void(int)> action;
  void OnFire(int value) {
    log->push_back("actor:" + std::to_string(value));
    if (action) action(value);
  }
};

TEST_F(EventFixture, DisconnectWhileFiringSkipsTheSlotAndRemovesItAfterwards) {
  Actor actor{&event, &log, nullptr};
  actor.action = [&](int) {
    // b stands behind the actor in the list, so the walk has not reached it yet and must pass over
    // it.
    event.DisconnectMember(&b, &Recorder::OnFire);
    EXPECT_EQ(event.GetConnectedCount(), 2);  // not counted during the firing either
  };
  event.ConnectMember(&a, &Recorder::OnFire);
  event.ConnectMember(&actor, &Actor::OnFire);
  event.ConnectMember(&b, &Recorder::OnFire);
  event.Fire(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "actor:1"}));
  EXPECT_EQ(event.GetConnectedCount(), 2);

  // Reconnecting the removed slot works, and it is called again.
  EXPECT_TRUE(event.ConnectMember(&b, &Recorder::OnFire));
  // Without this the actor would disconnect b again before its turn, and "b:2" would be missing.
  actor.action = nullptr;
  log.clear();
  event.Fire(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "actor:2", "b:2"}));
}

TEST_F(EventFixture, ConnectWhileFiringIsCalledInTheSameFiringAndReported) {
  t7test::CapturedDebugOutput output;
  Actor actor{&event, &log, nullptr};
  actor.action = [&](int) { event.ConnectMember(&c, &Recorder::OnFire); };
  event.ConnectMember(&actor, &Actor::OnFire);
  event.Fire(3);
  // The new slot is appended behind the running one, and the walk goes on to it with the same
  // argument, 3.
  EXPECT_EQ(log, (std::vector<std::string>{"actor:3", "c:3"}));
  EXPECT_EQ(output.Text(), "[Orvanta] connect event when calling\n");
  EXPECT_EQ(event.GetConnectedCount(), 2);
}

TEST_F(EventFixture, DisconnectAllWhileFiringStopsTheRestAndEmptiesTheList) {
  Actor actor{&event, &log, nullptr};
  // Removes the running slot too; the firing has to get past it without calling a.
  actor.action = [&](int) { event.DisconnectAll(); };
  event.ConnectMember(&actor, &Actor::OnFire);
  event.ConnectMember(&a, &Recorder::OnFire);
  event.Fire(4);
  EXPECT_EQ(log, (std::vector<std::string>{"actor:4"}));
  EXPECT_TRUE(event.empty());
  EXPECT_EQ(event.GetConnectedCount(), 0);
}

TEST_F(EventFixture, NestedFiringKeepsRemovalsUntilTheOutermostEnds) {
  Actor actor{&event, &log, nullptr};
  actor.action = [&](int value) {
    if (value == 0) return;
    // The actor's slot is dead from here on, so the inner firing does not enter it again; the
    // check for 0 above would end the recursion if it did.
    event.DisconnectMember(&actor, &Actor::OnFire);
    event.DisconnectMember(&a, &Recorder::OnFire);
    event.Fire(value - 1);  // the inner firing ends while the outer one still walks
    EXPECT_TRUE(event.IsCalling());
  };
  event.ConnectMember(&actor, &Actor::OnFire);
  event.ConnectMember(&a, &Recorder::OnFire);
  event.ConnectMember(&b, &Recorder::OnFire);
  event.Fire(1);
  // Fire(1) logs actor:1, then the nested Fire(0) skips the actor and a and logs b:0. Back in the
  // outer walk a is still skipped, and b logs b:1.
  EXPECT_EQ(log, (std::vector<std::string>{"actor:1", "b:0", "b:1"}));
  EXPECT_FALSE(event.IsCalling());
  EXPECT_EQ(event.GetConnectedCount(), 1);
  log.clear();
  event.Fire(5);
  EXPECT_EQ(log, (std::vector<std::string>{"b:5"}));
}

TEST_F(EventFixture, DestroyingTheEventFromOneOfItsSlotsEndsTheFiringSafely) {
  auto owned = std::make_unique<IntEvent>();
  Actor actor{owned.get(), &log, nullptr};
  actor.action = [&](int) { owned.reset(); };
  owned->ConnectMember(&a, &Recorder::OnFire);
  owned->ConnectMember(&actor, &Actor::OnFire);
  owned->ConnectMember(&b, &Recorder::OnFire);
  // The action sets owned to null in the middle of the call, so the firing starts from a plain
  // pointer, which must not be used once Fire returns.
  IntEvent* raw = owned.get();
  raw->Fire(9);
  EXPECT_EQ(owned, nullptr);
  // b was connected behind the actor but is not called, because the event is gone by then.
  EXPECT_EQ(log, (std::vector<std::string>{"a:9", "actor:9"}));
}

TEST_F(EventFixture, ACopyHoldsClonesOfTheLiveSlotsInOrder) {
  event.ConnectMember(&b, &Recorder::OnFire);
  event.ConnectMember(&a, &Recorder::OnFire);
  IntEvent copy(event);
  EXPECT_EQ(copy.GetConnectedCount(), 2);
  EXPECT_FALSE(copy.ConnectMember(&a, &Recorder::OnFire));  // the clone equals the original's slot
  copy.Fire(6);
  EXPECT_EQ(log, (std::vector<std::string>{"b:6", "a:6"}));
  copy.DisconnectAll();
  EXPECT_EQ(event.GetConnectedCount(), 2);  // the source keeps its own
}

TEST_F(EventFixture, AnEventConnectedToAnotherFiresWithIt) {
  IntEvent inner;
  inner.ConnectMember(&a, &Recorder::OnFire);
  ASSERT_TRUE(event.Connect(inner.clone()));
  event.ConnectMember(&b, &Recorder::OnFire);
  event.Fire(8);
  // a is reached through the inner event, which was connected before b, so its entry comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"a:8", "b:8"}));
}

TEST(EventResult, TheLastLiveSlotAnswersAndNoSlotLeavesTheResult) {
  using Query = ostrim::event<int (*)(int, int), 13>;
  struct Answer {
    int offset;
    int Sum(int x, int y) { return x + y + offset; }
  } first{0}, second{100};
  Query query;
  int result = -1;
  query.Fire(1, 2, &result);
  // With no slot to answer, the caller's initial value is left, so a caller must set a default
  // before firing.
  EXPECT_EQ(result, -1);
  query.ConnectMember(&first, &Answer::Sum);
  query.ConnectMember(&second, &Answer::Sum);
  query.Fire(1, 2, &result);
  // The slots give 1+2+0 = 3 and 1+2+100 = 103; the later connected one decides.
  EXPECT_EQ(result, 103);
}

TEST(EventFunctionSlot, FunctionsAreCalledWithTheirObject) {
  std::vector<std::string> log;
  IntEvent event;
  const auto record = [](std::vector<std::string>* into, int value) { into->push_back(std::to_string(value)); };
  // The lambda captures nothing and so converts to a plain function pointer; the same pointer is
  // used to connect, to be refused as a duplicate and to disconnect.
  void (*function)(std::vector<std::string>*, int) = record;
  EXPECT_TRUE(event.ConnectMember(&log, function));
  EXPECT_FALSE(event.ConnectMember(&log, function));
  event.Fire(42);
  event.DisconnectMember(&log, function);
  event.Fire(43);
  EXPECT_EQ(log, (std::vector<std::string>{"42"}));
}

}  // namespace
