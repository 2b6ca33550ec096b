// Tests of the dispatcher: posting order across threads, cancelling, the run calls and their limits,
// calls that post again, and the registry of dispatchers.
#include "tessel7/foundation/ThreadDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "support/ScopedVirtualClock.h"

namespace {

struct Recorder {
  std::vector<std::string> runs;
  void Add(const std::string& what) { runs.push_back(what); }
};

}  // namespace

TEST(ThreadDispatcher, RunsInPostingOrderWithCopiesOfTheArguments) {
  CThreadDispatcher dispatcher;
  Recorder recorder;
  std::string text = "first";
  dispatcher.Post(&Recorder::Add, &recorder, text);
  text = "changed after posting";
  dispatcher.Post([&recorder](int n) { recorder.Add(std::to_string(n)); }, 2);

  dispatcher.RunSingleOperation();
  EXPECT_EQ(recorder.runs, (std::vector<std::string>{"first"}));
  dispatcher.RunSingleOperation();
  EXPECT_EQ(recorder.runs, (std::vector<std::string>{"first", "2"}));
  EXPECT_TRUE(dispatcher.Empty());
  dispatcher.RunSingleOperation();  // an empty table runs nothing
}

TEST(ThreadDispatcher, IdsCountFromOneAcrossBothPostForms) {
  CThreadDispatcher dispatcher;
  EXPECT_EQ(dispatcher.Post([] {}), 1u);
  EXPECT_EQ(dispatcher.Post([] {}), 2u);
  const unsigned reserved = dispatcher.GetNextID();
  EXPECT_EQ(reserved, 3u);
  EXPECT_EQ(dispatcher.Post(reserved, [] {}), reserved);
  EXPECT_EQ(dispatcher.GetNextID(), 4u);
}

TEST(ThreadDispatcher, CancelledOperationsStayQueuedAndAreDroppedUnrun) {
  CThreadDispatcher dispatcher;
  int runs = 0;
  const unsigned id = dispatcher.Post([&runs] { ++runs; });
  dispatcher.CancelOperation(id);
  dispatcher.CancelOperation(999);  // not queued: nothing happens
  EXPECT_FALSE(dispatcher.Empty());
  dispatcher.RunSingleOperation();  // the cancelled one counts as the one operation
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(dispatcher.Empty());

  // One ID shared by several posts: one cancel withdraws them all, and the others still run.
  const unsigned shared = dispatcher.GetNextID();
  dispatcher.Post(shared, [&runs] { runs += 10; });
  dispatcher.Post([&runs] { runs += 1; });
  dispatcher.Post(shared, [&runs] { runs += 100; });
  dispatcher.CancelOperation(shared);
  dispatcher.RunOperations();
  EXPECT_EQ(runs, 1);
}

TEST(ThreadDispatcher, RunCallsAndPostsMadeWhileRunning) {
  CThreadDispatcher dispatcher;
  std::vector<int> runs;
  auto postAgain = [&] {
    runs.push_back(1);
    dispatcher.Post([&runs] { runs.push_back(2); });
  };

  dispatcher.Post(postAgain);
  dispatcher.RunSingleOperation();
  EXPECT_EQ(runs, (std::vector<int>{1}));
  EXPECT_FALSE(dispatcher.Empty());  // the new post waits for the next run call
  dispatcher.RunOperations();
  EXPECT_EQ(runs, (std::vector<int>{1, 2}));

  runs.clear();
  dispatcher.Post(postAgain);
  dispatcher.RunOperations();  // runs the new post in the same call
  EXPECT_EQ(runs, (std::vector<int>{1, 2}));
  EXPECT_TRUE(dispatcher.Empty());
}

TEST(ThreadDispatcher, TimeLimitedRunStartsNothingOnceTheTimeIsUp) {
  t7test::ScopedVirtualClock clock(0xFFFFFFF0u);  // the limit holds across the tick's wrap
  CThreadDispatcher dispatcher;
  int runs = 0;
  const unsigned cancelled = dispatcher.Post([&] { ++runs; });
  for (int i = 0; i < 4; ++i)
    dispatcher.Post([&] {
      ++runs;
      clock.Advance(5);
    });
  dispatcher.CancelOperation(cancelled);

  dispatcher.RunOperations(0);  // skips the cancelled one and runs exactly one
  EXPECT_EQ(runs, 1);
  dispatcher.RunOperations(10);  // 5 ms after the first: goes on; 10 ms after the second: stops
  EXPECT_EQ(runs, 3);
  dispatcher.RunOperations(1000);
  EXPECT_EQ(runs, 4);
}

TEST(ThreadDispatcher, ThrowingCallLeavesTheTableAndPropagates) {
  CThreadDispatcher dispatcher;
  int runs = 0;
  dispatcher.Post([] { throw std::runtime_error("bad call"); });
  dispatcher.Post([&runs] { ++runs; });
  EXPECT_THROW(dispatcher.RunOperations(), std::runtime_error);
  dispatcher.RunOperations();
  EXPECT_EQ(runs, 1);
}

TEST(ThreadDispatcher, ClearDestroysQueuedCallsUnrunAndTheSignalCountsPosts) {
  auto dispatcher = std::make_unique<CThreadDispatcher>();
  int posted = 0;
  dispatcher->PostedSignal().connect([&posted] { ++posted; });
  auto held = std::make_shared<int>(0);
  dispatcher->Post([held] { ++*held; });
  dispatcher->Post([held] { ++*held; });
  EXPECT_EQ(posted, 2);
  EXPECT_EQ(held.use_count(), 3);
  dispatcher->ClearOperation();
  EXPECT_TRUE(dispatcher->Empty());
  EXPECT_EQ(held.use_count(), 1);

  dispatcher->Post([held] { ++*held; });
  dispatcher.reset();  // queued operations are destroyed unrun
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(*held, 0);
}

TEST(ThreadDispatcher, PostsFromSeveralThreadsRunInOrderOnTheOwningThread) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 500;
  CThreadDispatcher dispatcher;
  const uint32_t owner = platform::CurrentThreadId();
  std::vector<std::vector<int>> seen(kThreads);
  int foreignRuns = 0;

  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i)
        dispatcher.Post([&, t, i] {
          if (platform::CurrentThreadId() != owner) ++foreignRuns;
          seen[t].push_back(i);
        });
    });
  // Run while the posters are still posting, then drain what is left.
  while (seen[0].size() + seen[1].size() + seen[2].size() + seen[3].size() < kThreads * kPosts / 2)
    dispatcher.RunOperations();
  for (auto& poster : posters) poster.join();
  dispatcher.RunOperations();

  EXPECT_EQ(foreignRuns, 0);
  for (const auto& ofThread : seen) {
    ASSERT_EQ(ofThread.size(), static_cast<size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i) EXPECT_EQ(ofThread[i], i);
  }
  EXPECT_EQ(dispatcher.GetNextID(), static_cast<unsigned>(kThreads * kPosts + 1));
}

TEST(DispatcherRegistry, FirstRegistrationWinsAndTheMapComesAndGoes) {
  CThreadDispatcher a, b, c;
  const auto second = static_cast<ThreadID>(1);
  CThreadDispatcher::RegisterDispatcher(ThreadID_UI, &a);
  CThreadDispatcher::RegisterDispatcher(ThreadID_UI, &b);
  CThreadDispatcher::RegisterDispatcher(second, &c);
  CThreadDispatcher::RegisterDispatcher(second, nullptr);  // refused with an assertion trace
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThread(ThreadID_UI), &a);
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThread(second), &c);

  CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, &b);  // removes the entry whatever it holds
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI), nullptr);
  EXPECT_THROW(CThreadDispatcher::GetDispatcherForThread(ThreadID_UI), std::runtime_error);
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThread(second), &c);

  CThreadDispatcher::UnregisterDispatcher(second, &c);
  CThreadDispatcher::UnregisterDispatcher(second, &c);  // nothing left: nothing happens
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThreadNoThrow(second), nullptr);
  CThreadDispatcher::RegisterDispatcher(second, &b);
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThreadNoThrow(second), &b);
  CThreadDispatcher::UnregisterDispatcher(second, &b);
}

TEST(DispatcherRegistry, DestroyedDispatcherLeavesTheRegistry) {
  CThreadDispatcher kept;
  {
    CThreadDispatcher gone;
    CThreadDispatcher::RegisterDispatcher(ThreadID_UI, &gone);
    CThreadDispatcher::RegisterDispatcher(static_cast<ThreadID>(7), &kept);
  }
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI), nullptr);
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThreadNoThrow(static_cast<ThreadID>(7)), &kept);
  CThreadDispatcher::UnregisterDispatcher(static_cast<ThreadID>(7), &kept);
}
