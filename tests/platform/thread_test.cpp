// Tests of threads, the recursive lock, events and thread-local slots: ids and recorded priorities,
// joins that time out, auto- against manual-reset events, and slot values kept per thread.
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "support/CapturedDebugOutput.h"
#include "support/ThreadStack.h"

using namespace platform;

TEST(Thread, RunsTheBodyWithItsOwnIdAndCanBeStartedAgain) {
  Thread thread;
  EXPECT_EQ(thread.Id(), 0u);
  EXPECT_TRUE(thread.Join(0));  // nothing started: nothing to wait for

  Event release(true, false);
  std::atomic<uint32_t> seenId{0};
  ASSERT_TRUE(thread.Start([&] {
    seenId = CurrentThreadId();
    release.Wait();
  }));
  const uint32_t firstId = thread.Id();
  EXPECT_NE(firstId, 0u);
  EXPECT_NE(firstId, CurrentThreadId());
  EXPECT_TRUE(thread.Running());
  EXPECT_FALSE(thread.Start([] {})) << "one thread at a time";
  EXPECT_FALSE(thread.Join(0));
  EXPECT_FALSE(thread.Join(20));

  release.Set();
  EXPECT_TRUE(thread.Join());
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(seenId.load(), firstId);
  EXPECT_EQ(thread.Id(), firstId) << "the id stays after the end";

  ASSERT_TRUE(thread.Start([&] { seenId = CurrentThreadId(); }));
  EXPECT_TRUE(thread.Join());
  EXPECT_NE(thread.Id(), firstId);
  EXPECT_EQ(seenId.load(), thread.Id());

  EXPECT_FALSE(thread.Start(nullptr));
}

// The stack a thread was started with: the size asked for, the least one for less, else the
// system's default. (The system may hand over a free stack somewhat larger than asked, and a
// sanitizer's runtime adds room of its own.)
TEST(Thread, ReservesTheStackItIsStartedWith) {
  const auto stackOf = [](size_t asked) {
    std::atomic<size_t> size{0};
    Thread thread;
    EXPECT_TRUE(thread.Start(
        [&] { size = t7test::CurrentThreadStackSize(); }, asked));
    EXPECT_TRUE(thread.Join());
    return size.load();
  };
  const size_t defaultStack = stackOf(0);
  EXPECT_GT(defaultStack, 2u * 1024 * 1024) << "the system's default";
  const size_t large = stackOf(256 * 1024);
  EXPECT_GE(large, 256u * 1024);
  EXPECT_LT(large, defaultStack);
  const size_t least = stackOf(1024);
  EXPECT_GE(least, Thread::kLeastStackSize);
  EXPECT_LT(least, defaultStack);
}

TEST(Thread, RecordsPriorityTheThreadSeesAsItsOwn) {
  EXPECT_EQ(CurrentThreadPriority(), kThreadPriorityNormal);
  Thread thread;
  EXPECT_EQ(thread.GetPriority(), kThreadPriorityNormal);
  EXPECT_TRUE(thread.SetPriority(4));  // before the start, kept for it

  Event ask(false, false), answered(false, false);
  std::atomic<int> seen{-1};
  ASSERT_TRUE(thread.Start([&] {
    for (int i = 0; i < 2; ++i) {
      ask.Wait();
      seen = CurrentThreadPriority();
      answered.Set();
    }
  }));
  ask.Set();
  ASSERT_TRUE(answered.Wait());
  EXPECT_EQ(seen.load(), 4);

  EXPECT_TRUE(thread.SetPriority(kThreadPriorityTimeCritical));  // while it runs
  for (int bad : {-1, 8, 251}) EXPECT_FALSE(thread.SetPriority(bad)) << bad;
  EXPECT_EQ(thread.GetPriority(), kThreadPriorityTimeCritical);
  ask.Set();
  ASSERT_TRUE(answered.Wait());
  EXPECT_EQ(seen.load(), kThreadPriorityTimeCritical);
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(CurrentThreadPriority(), kThreadPriorityNormal) << "the caller's own level is untouched";
}

TEST(Thread, BodyThatThrowsEndsOnlyItsThread) {
  t7test::CapturedDebugOutput captured;
  Thread thread;
  ASSERT_TRUE(thread.Start([] { throw std::runtime_error("decoder gave up"); }));
  EXPECT_TRUE(thread.Join());
  EXPECT_FALSE(thread.Running());
  EXPECT_TRUE(captured.Contains("decoder gave up")) << captured.Text();
}

TEST(Thread, JoinFromItsOwnBodyFailsInsteadOfHanging) {
  Thread thread;
  std::atomic<int> joined{-1};
  ASSERT_TRUE(thread.Start([&] { joined = thread.Join(kInfinite) ? 1 : 0; }));
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(joined.load(), 0);
}

TEST(Thread, DestructorWaitsForTheBody) {
  std::atomic<bool> finished{false};
  {
    Thread thread;
    ASSERT_TRUE(thread.Start([&] {
      Sleep(20);
      finished = true;
    }));
  }
  EXPECT_TRUE(finished.load());
}

TEST(CriticalSection, IsRecursiveForItsOwner) {
  CriticalSection cs;
  cs.lock();
  EXPECT_TRUE(cs.try_lock());
  const auto tryFromAnotherThread = [&] {
    bool got = false;
    std::thread([&] {
      got = cs.try_lock();
      if (got) cs.unlock();
    }).join();
    return got;
  };
  cs.unlock();
  EXPECT_FALSE(tryFromAnotherThread()) << "still held once";
  cs.unlock();
  EXPECT_TRUE(tryFromAnotherThread());
}

TEST(Event, AutoResetReleasesOneWaitManualResetStaysSet) {
  struct Case {
    bool manual;
    bool initiallySet;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << ", initially set " << c.initiallySet);
    Event event(c.manual, c.initiallySet);
    EXPECT_EQ(event.Wait(0), c.initiallySet);
    EXPECT_EQ(event.Wait(10), c.initiallySet && c.manual);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_EQ(event.Wait(0), c.manual);
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
  }
}

TEST(Event, SetWakesWaitersOnOtherThreads) {
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual reset" : "auto reset");
    Event event(manual, false), woke(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
      waiters.emplace_back([&] {
        if (event.Wait()) ++woken;
        woke.Set();
      });
    // A manual-reset event wakes both at one Set; an auto-reset one is used up by each waiter, so
    // each needs a Set of its own.
    event.Set();
    ASSERT_TRUE(woke.Wait());
    if (!manual) event.Set();
    for (auto& w : waiters) w.join();
    EXPECT_EQ(woken.load(), 2);
  }
}

TEST(Event, AWaiterMayDestroyTheEventOnceWaitReturns) {
  // The waiter polls, so it returns the moment Set lets go of the event's lock and frees the event
  // at once: Set must not touch the event after that.
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual reset" : "auto reset");
    for (int round = 0; round < 500; ++round) {
      auto* event = new Event(manual, false);
      std::thread setter([event] { event->Set(); });
      while (!event->Wait(0)) {
      }
      delete event;
      setter.join();
    }
  }
}

TEST(Tls, ValuesArePerThreadAndNewSlotsReadNull) {
  const uint32_t slot = TlsAlloc();
  ASSERT_NE(slot, kTlsOutOfIndexes);
  int mine = 0, theirs = 0;
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  void* seenThere = &mine;
  std::thread([&] {
    seenThere = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
  }).join();
  EXPECT_EQ(seenThere, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &mine);

  // A slot freed and handed out again starts empty, here and on other threads.
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_FALSE(TlsSetValue(slot, &mine)) << "a free slot takes no value";
  const uint32_t again = TlsAlloc();
  ASSERT_EQ(again, slot) << "the lowest free slot is reused";
  EXPECT_EQ(TlsGetValue(again), nullptr);
  EXPECT_TRUE(TlsFree(again));

  for (uint32_t bad : {kTlsSlotCount, kTlsOutOfIndexes}) {
    EXPECT_EQ(TlsGetValue(bad), nullptr);
    EXPECT_FALSE(TlsSetValue(bad, &mine));
    EXPECT_FALSE(TlsFree(bad));
  }
}

TEST(Tls, RunsOutAfterTheFixedNumberOfSlots) {
  std::vector<uint32_t> taken;
  for (uint32_t slot; (slot = TlsAlloc()) != kTlsOutOfIndexes;) {
    ASSERT_LT(slot, kTlsSlotCount);
    taken.push_back(slot);
    ASSERT_LE(taken.size(), kTlsSlotCount);
  }
  EXPECT_FALSE(taken.empty());
  EXPECT_EQ(TlsAlloc(), kTlsOutOfIndexes);
  EXPECT_TRUE(TlsFree(taken.back()));
  EXPECT_EQ(TlsAlloc(), taken.back());
  for (uint32_t slot : taken) EXPECT_TRUE(TlsFree(slot));
}
