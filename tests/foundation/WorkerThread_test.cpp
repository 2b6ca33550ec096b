// Tests of the worker thread: every post runs exactly once on the worker, in posting order, even
// when posts land while it is between a run and its next wait; a failing operation does not end
// the thread; Stop returns whatever the worker was doing.
#include "tessel7/foundation/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

// Posts `count` operations that record their order and set `done` after the last one.
void PostCounted(CWorkerThread& worker, int count, std::vector<int>& order, platform::Event& done) {
  for (int i = 0; i < count; ++i)
    worker.Post([&order, &done, i, count] {
      order.push_back(i);
      if (i + 1 == count) done.Set();
    });
}

}  // namespace

TEST(WorkerThread, RunsPostsFromSeveralThreadsOnItsOwnThread) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 1000;
  std::atomic<int> runs{0};
  std::atomic<int> onOtherThreads{0};
  std::atomic<uint32_t> workerId{0};
  platform::Event allDone(true, false);
  CWorkerThread worker;

  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&] {
      const uint32_t poster = platform::CurrentThreadId();
      for (int i = 0; i < kPosts; ++i)
        worker.Post([&, poster] {
          const uint32_t self = platform::CurrentThreadId();
          uint32_t none = 0;
          workerId.compare_exchange_strong(none, self);  // the first run names the worker
          if (workerId.load() != self || self == poster) ++onOtherThreads;
          if (++runs == kThreads * kPosts) allDone.Set();
        });
    });
  for (auto& poster : posters) poster.join();
  ASSERT_TRUE(allDone.Wait(60000));
  EXPECT_EQ(onOtherThreads.load(), 0);
  worker.Stop();
  EXPECT_EQ(runs.load(), kThreads * kPosts);
}

TEST(WorkerThread, NoPostIsMissedBetweenARunAndTheNextWait) {
  // Each round posts the moment the worker has finished a run, which is when a worker that tests
  // the queue outside its wait would lose the wake-up; and the first post of a round may land
  // before the new thread first waits.
  for (int round = 0; round < 200; ++round) {
    CWorkerThread worker;
    std::vector<int> order;
    platform::Event first(false, false), second(false, false);
    PostCounted(worker, 1, order, first);
    ASSERT_TRUE(first.Wait(10000)) << "round " << round;
    order.clear();
    PostCounted(worker, 3, order, second);
    ASSERT_TRUE(second.Wait(10000)) << "round " << round;
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  }
}

TEST(WorkerThread, FailingOperationDoesNotEndTheThread) {
  CWorkerThread worker;
  std::vector<int> order;
  platform::Event done(false, false);
  worker.Post([] { throw std::runtime_error("bad call"); });
  PostCounted(worker, 2, order, done);
  ASSERT_TRUE(done.Wait(10000));
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

TEST(WorkerThread, MayBeDestroyedOnceAPostedOperationHasRun) {
  // The owner destroys the worker as soon as the operation has run, while the poster may still be
  // waking the worker up: the post must not touch the worker after that.
  for (int round = 0; round < 200; ++round) {
    auto* worker = new CWorkerThread;
    std::atomic<bool> ran{false};
    std::thread poster([worker, &ran] { worker->Post([&ran] { ran = true; }); });
    while (!ran) std::this_thread::yield();
    delete worker;
    poster.join();
  }
}

TEST(WorkerThread, StopAndStartAgain) {
  CWorkerThread worker;
  worker.Stop();
  worker.Stop();  // no thread: nothing to do

  // Posted while stopped: stays queued until a thread runs again.
  std::vector<int> order;
  platform::Event done(false, false);
  PostCounted(worker, 2, order, done);
  EXPECT_FALSE(worker.Empty());
  worker.Start();
  ASSERT_TRUE(done.Wait(10000));
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
}
