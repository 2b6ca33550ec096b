// Tests of the window manager: creation and destruction, Send and Post, queue order and filters,
// posts from other threads, subclassing, timers under the virtual clock, find-by-class, focus and
// capture, rectangles, text, the paint cycle and the message log.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/thread.h"
#include "support/MessagePump.h"
#include "support/ScopedVirtualClock.h"

using namespace platform;
using namespace platform::window;

namespace {

constexpr uint32_t kPing = msg::kUser + 1;
constexpr uint32_t kPong = msg::kUser + 2;

struct Seen {
  Handle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  uint32_t thread;
};

std::mutex g_seenLock;
std::vector<Seen> g_seen;
intptr_t g_createAnswer = 0;

void Record(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> guard(g_seenLock);
  g_seen.push_back({window, message, wParam, lParam, CurrentThreadId()});
}

// Records every message, answers kCreate with g_createAnswer and kPing with its wParam + 1.
intptr_t Recorder(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Record(window, message, wParam, lParam);
  if (message == msg::kCreate) return g_createAnswer;
  if (message == kPing) return static_cast<intptr_t>(wParam + 1);
  return DefaultProcedure(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterClass({u"RecorderClass", Recorder, 0}));
    g_createAnswer = 0;
    Clear();
  }
  void TearDown() override {
    for (Handle w : m_made) Destroy(w);
    Message m;
    while (Peek(&m)) {
    }
    EXPECT_TRUE(UnregisterClass(u"RecorderClass"));
  }

  Handle Make(Handle parent = nullptr, uint32_t style = 0, std::u16string_view text = u"") {
    Handle w = Create(u"RecorderClass", text, style, 0, 0, 100, 50, parent, nullptr);
    if (w) m_made.push_back(w);
    return w;
  }
  static void Clear() {
    std::lock_guard<std::mutex> guard(g_seenLock);
    g_seen.clear();
  }
  // The messages a window's procedure saw, in order (all windows when null).
  static std::vector<uint32_t> SeenBy(Handle window = nullptr) {
    std::lock_guard<std::mutex> guard(g_seenLock);
    std::vector<uint32_t> out;
    for (const Seen& s : g_seen)
      if (!window || s.window == window) out.push_back(s.message);
    return out;
  }
  static std::vector<Seen> SeenAll() {
    std::lock_guard<std::mutex> guard(g_seenLock);
    return g_seen;
  }

  std::vector<Handle> m_made;
};

using Messages = std::vector<uint32_t>;

TEST_F(WindowTest, CreateKeepsItsParametersAndDestroyGoesParentFirst) {
  Handle parent = Make();
  Handle child = Create(u"recorderclass", u"kid", kStyleChild, 5, 6, 30, 40, parent, nullptr);
  ASSERT_TRUE(child);
  Handle grandchild = Make(child);
  EXPECT_EQ(Parent(child), parent);
  EXPECT_EQ(Parent(parent), nullptr);
  EXPECT_EQ(ClassName(child), u"RecorderClass");
  EXPECT_EQ(GetText(child), u"kid");
  EXPECT_EQ(OwnerThread(child), CurrentThreadId());
  Rect r;
  ASSERT_TRUE(GetRect(child, &r));
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{5, 6, 35, 46}));
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 30, 40}));

  Clear();
  EXPECT_TRUE(Destroy(parent));
  std::vector<Handle> order;
  for (const Seen& s : SeenAll())
    if (s.message == msg::kDestroy) order.push_back(s.window);
  EXPECT_EQ(order, (std::vector<Handle>{parent, child, grandchild}));
  for (Handle w : {parent, child, grandchild}) EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(Destroy(parent));
  EXPECT_EQ(Send(child, kPing, 1, 0), 0);  // a gone handle is harmless

  // Handles are not reused.
  Handle again = Make();
  for (Handle w : {parent, child, grandchild}) EXPECT_NE(again, w);
}

CreateInfo g_seenInfo{};
intptr_t CopyCreateInfo(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == msg::kCreate) g_seenInfo = *reinterpret_cast<const CreateInfo*>(lParam);
  return DefaultProcedure(window, message, wParam, lParam);
}

// A parent that destroys its child while handling its own kDestroy, as a host unloads what it
// loaded: the child goes at once (before the parent's handling ends) and hears kDestroy only once.
Handle g_doomedChild = nullptr;
intptr_t DestroysItsChild(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == msg::kDestroy && g_doomedChild) {
    EXPECT_TRUE(Destroy(g_doomedChild));
    EXPECT_FALSE(IsWindow(g_doomedChild));
    Record(window, message, wParam, lParam);
    return 0;
  }
  return Recorder(window, message, wParam, lParam);
}

TEST_F(WindowTest, AParentDestroyingItsChildInItsOwnDestroyTakesItAtOnce) {
  ASSERT_TRUE(RegisterClass({u"DestroysItsChild", DestroysItsChild, 0}));
  Handle parent = Create(u"DestroysItsChild", u"", 0, 0, 0, 10, 10, nullptr, nullptr);
  g_doomedChild = Make(parent);
  Handle grandchild = Make(g_doomedChild);
  Clear();
  EXPECT_TRUE(Destroy(parent));
  std::vector<Handle> order;
  for (const Seen& s : SeenAll())
    if (s.message == msg::kDestroy) order.push_back(s.window);
  EXPECT_EQ(order, (std::vector<Handle>{g_doomedChild, grandchild, parent}));
  g_doomedChild = nullptr;
  EXPECT_TRUE(UnregisterClass(u"DestroysItsChild"));
}

TEST_F(WindowTest, CreateInfoReachesTheProcedure) {
  ASSERT_TRUE(RegisterClass({u"CopyInfo", CopyCreateInfo, 0}));
  Handle parent = Make();
  int param = 0;
  Handle w = Create(u"CopyInfo", u"", kStyleChild, 1, 2, 3, 4, parent, &param);
  ASSERT_TRUE(w);
  EXPECT_EQ(g_seenInfo.createParam, &param);
  EXPECT_EQ(g_seenInfo.parent, parent);
  EXPECT_EQ((std::vector<int>{g_seenInfo.x, g_seenInfo.y, g_seenInfo.width, g_seenInfo.height}),
            (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(g_seenInfo.style, kStyleChild);
  EXPECT_FALSE(UnregisterClass(u"CopyInfo"));  // a window of it still lives
  EXPECT_TRUE(Destroy(w));
  EXPECT_TRUE(UnregisterClass(u"copyinfo"));
}

// Refuses its creation after making a child of its own.
intptr_t RefuseAfterChild(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == msg::kCreate) {
    Create(u"RecorderClass", u"orphan", kStyleChild, 0, 0, 1, 1, window, nullptr);
    return -1;
  }
  Record(window, message, wParam, lParam);
  return DefaultProcedure(window, message, wParam, lParam);
}

TEST_F(WindowTest, RefusedOrImpossibleCreatesMakeNoWindow) {
  EXPECT_EQ(Create(u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr), nullptr);
  g_createAnswer = -1;
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(SeenBy(), (Messages{msg::kCreate}));  // no kDestroy for a window that never was
  g_createAnswer = 0;
  Handle gone = Make();
  Destroy(gone);
  EXPECT_EQ(Make(gone), nullptr);  // the parent must be a window

  ASSERT_TRUE(RegisterClass({u"Refuser", RefuseAfterChild, 0}));
  Clear();
  EXPECT_EQ(Create(u"Refuser", u"", 0, 0, 0, 1, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(SeenBy(), (Messages{msg::kCreate, msg::kDestroy}));  // the child came and went
  EXPECT_EQ(Find(u"RecorderClass"), nullptr);
  EXPECT_TRUE(UnregisterClass(u"Refuser"));
  EXPECT_FALSE(RegisterClass({u"recorderCLASS", Recorder, 0}));  // already there
  EXPECT_FALSE(RegisterClass({u"NoProcedure", nullptr, 0}));
}

TEST_F(WindowTest, SendCallsTheProcedureDirectlyOnTheCallingThread) {
  Handle w = Make();
  Clear();
  EXPECT_EQ(Send(w, kPing, 41, 0), 42);
  EXPECT_FALSE(Peek(nullptr));  // nothing went through the queue
  uint32_t worker = 0;
  intptr_t answer = 0;
  std::thread([&] {
    worker = CurrentThreadId();
    answer = Send(w, kPing, 1, 0);
  }).join();
  EXPECT_EQ(answer, 2);
  const auto seen = SeenAll();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].thread, worker);
}

TEST_F(WindowTest, TheMessageLogTellsSentFromPostedWhileItIsOn) {
  Handle w = Make();
  Send(w, kPing, 1, 0);  // before the log is on
  StartMessageLog();
  Send(w, kPing, 2, 3);
  Post(w, kPong, 4, 5);
  Send(reinterpret_cast<Handle>(0x1), kPing, 0, 0);  // not a window: nothing reaches anyone
  const std::vector<LoggedMessage> log = StopMessageLog();
  Send(w, kPing, 6, 0);  // after it is off
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].window, w);
  EXPECT_EQ(log[0].message, kPing);
  EXPECT_EQ(log[0].wParam, 2u);
  EXPECT_EQ(log[0].lParam, 3);
  EXPECT_FALSE(log[0].posted);
  EXPECT_EQ(log[1].message, kPong);
  EXPECT_TRUE(log[1].posted);
  EXPECT_TRUE(StopMessageLog().empty());
}

TEST_F(WindowTest, QueueKeepsPostOrderThenPaintThenTimers) {
  t7test::ScopedVirtualClock clock(1000);
  Handle w = Make(nullptr, kStyleVisible);  // shown, so it asks for a paint
  ASSERT_EQ(SetTimer(w, 7, 10, nullptr), 7u);
  clock.Advance(10);
  ASSERT_TRUE(Post(w, kPing, 1, 0));
  ASSERT_TRUE(PostThread(CurrentThreadId(), kPong, 2, 0));
  ASSERT_TRUE(Post(w, kPing, 3, 0));
  std::vector<std::pair<uint32_t, uintptr_t>> order;
  Message m;
  while (Peek(&m)) order.emplace_back(m.message, m.wParam);
  EXPECT_EQ(order, (std::vector<std::pair<uint32_t, uintptr_t>>{
                       {kPing, 1}, {kPong, 2}, {kPing, 3}, {msg::kPaint, 0}, {msg::kTimer, 7}}));

  // Peek without removing leaves the message; the time is the platform tick.
  Post(w, kPing, 9, 0);
  ASSERT_TRUE(Peek(&m, nullptr, 0, 0, false));
  ASSERT_TRUE(Peek(&m));
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_EQ(m.time, 1010u);
  EXPECT_FALSE(Peek(&m));
}

// A message's time is when its input happened, not when it is handled: its procedure reads it
// however late the dispatch comes, a nested dispatch reads its own, and outside any dispatch the
// time is the clock's.
std::vector<uint32_t> g_timesSeen;
intptr_t TimeRecorder(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_timesSeen.push_back(MessageTime());
  if (message == kPing) {
    Dispatch({window, kPong, 0, 0, 1200});
    g_timesSeen.push_back(MessageTime());
  }
  return DefaultProcedure(window, message, wParam, lParam);
}

TEST_F(WindowTest, TheMessageTimeIsTheTimeOfTheMessageBeingDispatched) {
  t7test::ScopedVirtualClock clock(1000);
  ASSERT_TRUE(RegisterClass({u"TimeClass", TimeRecorder, 0}));
  const Handle w = Create(u"TimeClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  g_timesSeen.clear();
  ASSERT_TRUE(PostWithTime(w, msg::kUser + 3, 0, 0, 400));
  ASSERT_TRUE(PostWithTime(nullptr, msg::kUser + 4, 0, 0, 450));
  ASSERT_TRUE(Post(w, kPing, 0, 0));
  clock.Advance(5000);  // handled long after
  Message m;
  for (const uint32_t expected : {400u, 450u, 1000u}) {
    ASSERT_TRUE(Peek(&m));
    EXPECT_EQ(m.time, expected);
    Dispatch(m);
  }
  EXPECT_EQ(g_timesSeen, (std::vector<uint32_t>{400, 1000, 1200, 1000}));
  EXPECT_EQ(MessageTime(), 6000u);
  Destroy(w);
  EXPECT_TRUE(UnregisterClass(u"TimeClass"));
}

TEST_F(WindowTest, FiltersTakeOnlyWhatTheyName) {
  Handle a = Make();
  Handle child = Make(a);
  Handle b = Make();
  Post(b, kPing, 0, 0);
  Post(child, kPong, 0, 0);
  Post(a, kPing, 0, 0);
  PostThread(CurrentThreadId(), kPing, 0, 0);
  Message m;
  // The filter window lets its descendants through, in post order.
  ASSERT_TRUE(Peek(&m, a));
  EXPECT_EQ(m.window, child);
  ASSERT_TRUE(Peek(&m, a));
  EXPECT_EQ(m.window, a);
  EXPECT_FALSE(Peek(&m, a));
  // A range.
  ASSERT_TRUE(Peek(&m, nullptr, kPing, kPing));
  EXPECT_EQ(m.window, b);
  ASSERT_TRUE(Peek(&m, nullptr, kPing, kPing));
  EXPECT_EQ(m.window, nullptr);
  EXPECT_FALSE(Peek(&m));
  // A filter that is not a window ends Get at once instead of waiting for ever.
  Destroy(b);
  EXPECT_FALSE(Get(&m, b));
}

TEST_F(WindowTest, QuitComesAfterThePostedMessagesWhateverTheFilter) {
  Handle w = Make();
  PostQuit(3);
  Post(w, kPing, 0, 0);
  Message m;
  ASSERT_TRUE(Get(&m));
  EXPECT_EQ(m.message, kPing);
  EXPECT_FALSE(Get(&m, w, kPing, kPing));
  EXPECT_EQ(m.message, msg::kQuit);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(Peek(&m));  // taken once
}

TEST_F(WindowTest, PostsFromOtherThreadsReachTheOwnerThreadsQueue) {
  Handle w = Make();
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([=] {
      Message m;
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(Post(w, kPing, t, i));
      EXPECT_FALSE(Peek(&m));  // the poster's own queue stays empty
    });
  // Get blocks until each message has come; each poster's messages keep their order.
  std::vector<intptr_t> next(kThreads, 0);
  for (int n = 0; n < kThreads * kEach; ++n) {
    Message m;
    ASSERT_TRUE(Get(&m));
    ASSERT_EQ(m.window, w);
    EXPECT_EQ(m.lParam, next[m.wParam]++);
    Dispatch(m);
  }
  for (auto& t : posters) t.join();
  for (const Seen& s : SeenAll()) EXPECT_EQ(s.thread, CurrentThreadId());
}

TEST_F(WindowTest, PostThreadNeedsALivingQueue) {
  std::promise<uint32_t> ready;
  Message received;
  std::thread worker([&] {
    Peek(nullptr);  // makes the queue
    ready.set_value(CurrentThreadId());
    Get(&received);
  });
  const uint32_t workerId = ready.get_future().get();
  EXPECT_TRUE(PostThread(workerId, kPong, 5, 6));
  worker.join();
  EXPECT_EQ(received.message, kPong);
  EXPECT_EQ(received.window, nullptr);
  EXPECT_EQ(received.wParam, 5u);
  EXPECT_FALSE(PostThread(workerId, kPong, 0, 0));  // the thread ended, and its queue with it
  EXPECT_FALSE(PostThread(0, kPong, 0, 0));
  EXPECT_FALSE(Peek(&received));
}

TEST_F(WindowTest, WaitForMessageWakesOnAPostFromAnotherThread) {
  EXPECT_FALSE(WaitForMessage(0));
  Handle w = Make();
  std::thread poster([w] { Post(w, kPing, 0, 0); });
  EXPECT_TRUE(WaitForMessage(kInfinite));
  poster.join();
  EXPECT_TRUE(WaitForMessage(0));  // waiting does not take it
  EXPECT_EQ(t7test::PumpPending(), 1u);
}

TEST_F(WindowTest, GetSleepsUntilTheNextTimerIsDue) {
  Handle w = Make();
  SetTimer(w, 1, 15, nullptr);
  Message m;
  ASSERT_TRUE(Get(&m));  // nothing posted: only the timer can end this wait
  EXPECT_EQ(m.message, msg::kTimer);
  EXPECT_EQ(m.window, w);
  EXPECT_TRUE(KillTimer(w, 1));
}

Procedure g_original = nullptr;
intptr_t Subclass(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kPong) return 100;
  if (message == kPing) wParam *= 10;
  return CallProcedure(g_original, window, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassingChainsToTheOldProcedure) {
  Handle w = Make();
  g_original = reinterpret_cast<Procedure>(SetLong(w, kLongProcedure, reinterpret_cast<intptr_t>(Subclass)));
  EXPECT_EQ(g_original, Recorder);
  EXPECT_EQ(GetLong(w, kLongProcedure), reinterpret_cast<intptr_t>(Subclass));
  Clear();
  EXPECT_EQ(Send(w, kPing, 4, 0), 41);  // changed on the way, answered by the original
  EXPECT_EQ(Send(w, kPong, 0, 0), 100);  // answered by the subclass alone
  EXPECT_EQ(SeenBy(w), (Messages{kPing}));
  // A posted message is dispatched through the current procedure too.
  Post(w, kPong, 0, 0);
  Message m;
  ASSERT_TRUE(Peek(&m));
  EXPECT_EQ(Dispatch(m), 100);
  // A null procedure is refused.
  EXPECT_EQ(SetLong(w, kLongProcedure, 0), 0);
  EXPECT_EQ(GetLong(w, kLongProcedure), reinterpret_cast<intptr_t>(Subclass));

  int data = 0;
  EXPECT_EQ(SetLong(w, kLongUserData, reinterpret_cast<intptr_t>(&data)), 0);
  EXPECT_EQ(GetLong(w, kLongUserData), reinterpret_cast<intptr_t>(&data));
  EXPECT_EQ(SetLong(w, kLongId, 77), 0);
  EXPECT_EQ(SetLong(w, kLongId, 78), 77);
  EXPECT_EQ(GetLong(w, 12345), 0);
  EXPECT_EQ(GetLong(nullptr, kLongUserData), 0);
}

std::vector<std::pair<Handle, uintptr_t>> g_timerCalls;
void OnTimer(Handle window, uint32_t message, uintptr_t id, uint32_t) {
  EXPECT_EQ(message, msg::kTimer);
  g_timerCalls.emplace_back(window, id);
}

class TimerTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    g_timerCalls.clear();
  }
  // The kTimer messages the window saw.
  static size_t Ticks(Handle w) {
    size_t n = 0;
    for (uint32_t m : SeenBy(w)) n += m == msg::kTimer;
    return n;
  }
};

TEST_F(TimerTest, WindowTimerFiresWhenDueAndPumpedOnly) {
  t7test::ScopedVirtualClock clock(5000);
  Handle w = Make();
  ASSERT_EQ(SetTimer(w, 3, 100, nullptr), 3u);
  t7test::AdvanceWhilePumping(clock, 99);
  EXPECT_EQ(Ticks(w), 0u);
  t7test::AdvanceWhilePumping(clock, 1);
  EXPECT_EQ(Ticks(w), 1u);
  t7test::AdvanceWhilePumping(clock, 250);
  EXPECT_EQ(Ticks(w), 3u);
  // Not pumped for a long while: one kTimer is pending, not one per interval.
  clock.Advance(1000);
  EXPECT_EQ(t7test::PumpPending(), 1u);
  EXPECT_EQ(Ticks(w), 4u);
  const auto seen = SeenAll();
  EXPECT_EQ(seen.back().wParam, 3u);
  EXPECT_EQ(seen.back().lParam, 0);
  // The next interval counts from when that one was taken.
  t7test::AdvanceWhilePumping(clock, 99);
  EXPECT_EQ(Ticks(w), 4u);
}

TEST_F(TimerTest, RestartingResetsAndKillingDropsThePendingOne) {
  t7test::ScopedVirtualClock clock;
  Handle w = Make();
  SetTimer(w, 1, 100, nullptr);
  clock.Advance(80);
  SetTimer(w, 1, 100, nullptr);  // starts over
  t7test::AdvanceWhilePumping(clock, 99);
  EXPECT_EQ(Ticks(w), 0u);
  t7test::AdvanceWhilePumping(clock, 1);
  EXPECT_EQ(Ticks(w), 1u);

  clock.Advance(500);
  Message m;
  ASSERT_TRUE(Peek(&m, nullptr, 0, 0, false));  // one is pending
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(Peek(&m));
  EXPECT_FALSE(KillTimer(w, 1));
  EXPECT_FALSE(WaitForMessage(0));

  // Destroying the window ends its timers.
  SetTimer(w, 2, 10, nullptr);
  Destroy(w);
  clock.Advance(100);
  EXPECT_FALSE(Peek(&m));
  EXPECT_EQ(SetTimer(w, 2, 10, nullptr), 0u);
}

TEST_F(TimerTest, IntervalsTooShortAreRaisedAndTheTickMayWrap) {
  t7test::ScopedVirtualClock clock(0xFFFFFFF8u);
  Handle w = Make();
  SetTimer(w, 1, 0, nullptr);  // a busy timer would fire on every pump
  EXPECT_EQ(t7test::AdvanceWhilePumping(clock, 9), 0u);
  EXPECT_EQ(t7test::AdvanceWhilePumping(clock, 1), 1u);  // past the wrap of the tick
  EXPECT_EQ(t7test::PumpPending(), 0u);
  SetTimer(w, 2, 30, nullptr);
  EXPECT_EQ(t7test::AdvanceWhilePumping(clock, 30), 4u);  // three of the first, one of the second
}

TEST_F(TimerTest, TimersWithoutAWindowCallTheirProcedure) {
  t7test::ScopedVirtualClock clock;
  const uintptr_t a = SetTimer(nullptr, 0, 50, OnTimer);
  const uintptr_t b = SetTimer(nullptr, 0, 70, OnTimer);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(a, b);
  t7test::AdvanceWhilePumping(clock, 100);
  EXPECT_EQ(g_timerCalls, (std::vector<std::pair<Handle, uintptr_t>>{{nullptr, a}, {nullptr, b}, {nullptr, a}}));
  // Restarting by id keeps the id.
  EXPECT_EQ(SetTimer(nullptr, b, 10, OnTimer), b);
  // A message taken before its timer was killed calls nothing.
  g_timerCalls.clear();
  clock.Advance(10);
  Message m;
  ASSERT_TRUE(Peek(&m));
  EXPECT_EQ(m.message, msg::kTimer);
  EXPECT_EQ(m.lParam, reinterpret_cast<intptr_t>(&OnTimer));
  EXPECT_TRUE(KillTimer(nullptr, m.wParam));
  Dispatch(m);
  EXPECT_TRUE(g_timerCalls.empty());
  EXPECT_TRUE(KillTimer(nullptr, m.wParam == a ? b : a));
  t7test::AdvanceWhilePumping(clock, 200);
  EXPECT_TRUE(g_timerCalls.empty());
  // Nor does a kTimer posted by hand with some address in it.
  PostThread(CurrentThreadId(), msg::kTimer, 99, reinterpret_cast<intptr_t>(&OnTimer));
  EXPECT_EQ(t7test::PumpPending(), 1u);
  EXPECT_TRUE(g_timerCalls.empty());
}

TEST_F(TimerTest, TimersComeThroughTheQueueOfTheirThread) {
  t7test::ScopedVirtualClock clock;
  Handle w = Make();
  uintptr_t workerTimer = 0;
  std::thread([&] {
    EXPECT_EQ(SetTimer(w, 4, 10, nullptr), 4u);  // the window's timer, whoever starts it
    workerTimer = SetTimer(nullptr, 0, 10, OnTimer);
    clock.Advance(10);
    Message m;
    EXPECT_TRUE(Peek(&m));  // the worker's own timer
    EXPECT_EQ(m.wParam, workerTimer);
    EXPECT_FALSE(Peek(&m));
  }).join();
  EXPECT_EQ(t7test::PumpPending(), 1u);
  EXPECT_EQ(Ticks(w), 1u);
  EXPECT_FALSE(KillTimer(nullptr, workerTimer));  // went with its thread
}

TEST_F(WindowTest, FindLooksAtTopLevelWindowsByClassAndText) {
  EXPECT_EQ(Find(u"RecorderClass"), nullptr);
  Handle first = Make(nullptr, 0, u"Alpha");
  Handle second = Make(nullptr, 0, u"Beta");
  Make(first, kStyleChild, u"Gamma");
  const struct {
    std::u16string_view className, text;
    Handle expected;
  } cases[] = {
      {u"RecorderClass", u"", first},   {u"RECORDERCLASS", u"", first}, {u"RecorderClass", u"beta", second},
      {u"", u"Beta", second},           {u"RecorderClass", u"Gamma", nullptr},
      {u"OtherClass", u"", nullptr},    {u"RecorderClass", u"Delta", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Find(c.className, c.text), c.expected) << Utf16ToUtf8(c.className) << " " << Utf16ToUtf8(c.text);
  Destroy(first);
  EXPECT_EQ(Find(u"RecorderClass"), second);
}

TEST_F(WindowTest, FocusAndCaptureTellTheWindowsConcerned) {
  Handle a = Make();
  Handle b = Make();
  Clear();
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(SetFocus(a), a);  // no change, no message
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  auto seen = SeenAll();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].window, a);
  EXPECT_EQ(seen[0].message, msg::kSetFocus);
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_EQ(seen[1].window, a);
  EXPECT_EQ(seen[1].message, msg::kKillFocus);
  EXPECT_EQ(seen[1].wParam, reinterpret_cast<uintptr_t>(b));
  EXPECT_EQ(seen[2].window, b);
  EXPECT_EQ(seen[2].message, msg::kSetFocus);
  EXPECT_EQ(seen[2].wParam, reinterpret_cast<uintptr_t>(a));

  Clear();
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  seen = SeenAll();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].window, a);
  EXPECT_EQ(seen[0].message, msg::kCaptureChanged);
  EXPECT_EQ(seen[0].lParam, reinterpret_cast<intptr_t>(b));
  EXPECT_EQ(seen[1].window, b);
  EXPECT_EQ(seen[1].lParam, 0);

  // A destroyed window keeps neither.
  SetCapture(b);
  Destroy(b);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SetFocus(b), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, MoveReportsOnlyWhatChanged) {
  Handle w = Make();
  Clear();
  EXPECT_TRUE(Move(w, -2, 3, 100, 50));  // moved, same size
  EXPECT_TRUE(Move(w, -2, 3, 640, 480));  // sized, same place
  EXPECT_TRUE(Move(w, -2, 3, 640, 480));  // nothing
  const auto seen = SeenAll();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, msg::kMove);
  EXPECT_EQ(seen[0].lParam, 0xFFFE | 3 << 16);
  EXPECT_EQ(seen[1].message, msg::kSize);
  EXPECT_EQ(seen[1].lParam, 640 | 480 << 16);
  Rect r;
  GetRect(w, &r);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{-2, 3, 638, 483}));
}

TEST_F(WindowTest, TextGoesThroughTheProcedure) {
  Handle w = Make(nullptr, 0, u"start");
  EXPECT_TRUE(SetText(w, u"Grüße"));
  EXPECT_EQ(GetText(w), u"Grüße");
  EXPECT_EQ(Send(w, msg::kGetTextLength, 0, 0), 5);
  char16_t small[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(Send(w, msg::kGetText, 3, reinterpret_cast<intptr_t>(small)), 2);  // cut to fit
  EXPECT_EQ(std::u16string(small), u"Gr");
  EXPECT_EQ(Send(w, msg::kGetText, 0, reinterpret_cast<intptr_t>(small)), 0);
  EXPECT_EQ(Find(u"RecorderClass", u"grüße"), w);
  EXPECT_FALSE(SetText(nullptr, u"x"));
  EXPECT_EQ(GetText(nullptr), u"");
  // kClose destroys through the default procedure.
  Send(w, msg::kClose, 0, 0);
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, PaintCycle) {
  Handle parent = Make();
  Handle w = Make(parent, kStyleChild | kStyleVisible);
  EXPECT_FALSE(IsVisible(w));  // its parent is hidden
  EXPECT_EQ(t7test::PumpPending(), 0u);  // no paint while hidden
  Clear();
  EXPECT_FALSE(Show(parent, true));
  EXPECT_TRUE(Show(parent, true));  // already shown: no message
  EXPECT_TRUE(IsVisible(w));
  Post(w, kPing, 0, 0);
  EXPECT_EQ(t7test::PumpPending(), 3u);
  EXPECT_EQ(SeenBy(), (Messages{msg::kShowWindow, kPing, msg::kPaint, msg::kPaint}));
  EXPECT_EQ(SeenBy(w), (Messages{kPing, msg::kPaint}));  // painted once, after the posted message

  Clear();
  Invalidate(w);
  Invalidate(w);
  EXPECT_EQ(t7test::PumpPending(), 1u);  // requests do not pile up
  Invalidate(w);
  EXPECT_TRUE(Update(w));  // at once, and the request is done
  EXPECT_EQ(SeenBy(), (Messages{msg::kPaint, msg::kPaint}));
  EXPECT_EQ(t7test::PumpPending(), 0u);
  Invalidate(w);
  Validate(w);
  EXPECT_EQ(t7test::PumpPending(), 0u);

  // The child shows part of its parent: invalidating the parent invalidates it too, and updating
  // the parent paints the parent and then the child, at once.
  Clear();
  Invalidate(parent);
  EXPECT_TRUE(Update(parent));
  const std::vector<Seen> seen = SeenAll();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].window, parent);
  EXPECT_EQ(seen[1].window, w);
  EXPECT_EQ(seen[1].message, msg::kPaint);
  EXPECT_EQ(t7test::PumpPending(), 0u);
  EXPECT_TRUE(Show(w, false));
  EXPECT_FALSE(IsVisible(w));
  EXPECT_EQ(GetLong(w, kLongStyle) & kStyleVisible, 0);
}

}  // namespace
