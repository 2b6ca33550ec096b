// message_queue.cpp - each thread's message queue: posting, get/peek/wait, dispatch, and the timers.
// A timer is not queued: when its thread's queue is pumped and the platform clock says the timer is
// due, the queue hands out one kTimer for it and starts its interval again. So a timer has at most
// one kTimer pending however late the pump is, and killing the timer leaves none behind. The timers
// are indexed by when they fall due, so a pump takes the next one without looking at the others.
#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "window_state.h"

namespace platform::window {
namespace {

using detail::State;
using detail::ThreadQueue;
using detail::Timer;
using detail::WindowData;

// Shorter intervals are raised to this, so a timer can never keep its thread busy.
constexpr uint32_t kMinimumElapseMs = 10;
constexpr uint32_t kMaximumElapseMs = 0x7FFFFFFF;

struct Filter {
  Handle window;
  uint32_t first, last;

  bool InRange(uint32_t message) const { return (first == 0 && last == 0) || (message >= first && message <= last); }
  // Messages for no window pass only when no filter window is given.
  bool Matches(State& state, Handle target) const {
    return !window || (target && state.IsSelfOrDescendant(target, window));
  }
};

// The platform clock in milliseconds, unwrapped: TickCount() is its low 32 bits.
int64_t NowMs() { return PerformanceCounter() / (PerformanceFrequency() / 1000); }

// The calling thread's timer that falls due first among those the filter lets through; null when
// there is none, or when `dueBy` is given and it is not due by then.
const Timer* NextTimer(State& state, const Filter& filter, std::optional<int64_t> dueBy) {
  if (!filter.InRange(msg::kTimer)) return nullptr;
  const uint32_t thread = CurrentThreadId();
  const auto& byDue = state.timers.get<1>();
  for (auto it = byDue.lower_bound(std::make_tuple(thread)); it != byDue.end() && it->owner == thread; ++it) {
    if (dueBy && it->dueMs > *dueBy) return nullptr;
    if (filter.Matches(state, it->window)) return &*it;
  }
  return nullptr;
}

// Milliseconds until the calling thread's next timer that the filter lets through is due.
std::optional<uint32_t> UntilNextTimer(State& state, const Filter& filter) {
  const Timer* next = NextTimer(state, filter, std::nullopt);
  if (!next) return std::nullopt;
  return static_cast<uint32_t>(std::clamp<int64_t>(next->dueMs - NowMs(), 0, kMaximumElapseMs));
}

// The next message for the calling thread, in this order: posted messages, a quit request, a paint
// request, the most overdue timer. Without `remove` the message stays where it is.
bool Take(State& state, ThreadQueue& queue, const Filter& filter, bool remove, Message* out) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!filter.InRange(it->message) || !filter.Matches(state, it->window)) continue;
    *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  const int64_t nowMs = NowMs();
  const auto now = static_cast<uint32_t>(nowMs);  // TickCount()
  if (queue.quit) {
    *out = {nullptr, msg::kQuit, static_cast<uintptr_t>(queue.quitCode), 0, now};
    if (remove) queue.quit = false;
    return true;
  }
  const uint32_t thread = CurrentThreadId();
  if (filter.InRange(msg::kPaint)) {
    for (auto& [value, data] : state.windows) {
      const Handle window = reinterpret_cast<Handle>(value);
      if (data.owner != thread || !data.needsPaint || data.destroying || !state.IsVisible(window) ||
          !filter.Matches(state, window))
        continue;
      *out = {window, msg::kPaint, 0, 0, now};
      if (remove) data.needsPaint = false;
      return true;
    }
  }
  // The most overdue timer.
  if (const Timer* due = NextTimer(state, filter, nowMs)) {
    *out = {due->window, msg::kTimer, due->id, reinterpret_cast<intptr_t>(due->procedure), now};
    if (remove) {
      auto& byDue = state.timers.get<1>();
      byDue.modify(byDue.iterator_to(*due), [nowMs](Timer& timer) { timer.dueMs = nowMs + timer.elapseMs; });
    }
    return true;
  }
  return false;
}

// Sleeps until the queue may have changed: a post or paint request wakes it, and it wakes by
// itself when the next timer is due (or, with a deadline, when that passes).
void WaitForChange(State& state, ThreadQueue& queue, std::unique_lock<std::mutex>& lock, const Filter& filter,
                   std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::optional<std::chrono::milliseconds> wait;
  if (auto until = UntilNextTimer(state, filter)) wait = std::chrono::milliseconds(*until);
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    wait = std::min(wait.value_or(left), left);
  }
  if (wait)
    queue.wake.wait_for(lock, *wait);
  else
    queue.wake.wait(lock);
}

// Appends a message for no window to a thread's queue; false when the thread has none.
bool PostToThread(uint32_t threadId, const Message& message) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  ThreadQueue* queue = threadId == CurrentThreadId() ? &state.OwnQueue() : state.QueueOf(threadId);
  if (!queue) return false;
  queue->posted.push_back(message);
  queue->wake.notify_all();
  return true;
}

// The time of the message each thread is dispatching; none outside a Dispatch.
thread_local std::optional<uint32_t> t_dispatchedTime;

detail::Timers::iterator FindTimer(State& state, Handle window, uintptr_t id) {
  return state.timers.find(std::make_tuple(window, id));
}

}  // namespace

bool Post(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostWithTime(window, message, wParam, lParam, TickCount());
}

bool PostWithTime(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t time) {
  if (!window) return PostToThread(CurrentThreadId(), {nullptr, message, wParam, lParam, time});
  State& state = State::Get();
  std::unique_lock<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  if (!data) {  // perhaps another process's window
    guard.unlock();
    return detail::DeliverShared(window, detail::Request::kPost, message, wParam, lParam);
  }
  ThreadQueue* queue = state.QueueOf(data->owner);
  if (!queue) return false;
  detail::Enqueue(state, *queue, {window, message, wParam, lParam, time});
  return true;
}

bool PostThread(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostToThread(threadId, {nullptr, message, wParam, lParam, TickCount()});
}

void PostQuit(int exitCode) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  ThreadQueue& queue = state.OwnQueue();
  queue.quit = true;
  queue.quitCode = exitCode;
}

bool Get(Message* message, Handle filter, uint32_t first, uint32_t last) {
  State& state = State::Get();
  std::unique_lock<std::mutex> lock(state.lock);
  ThreadQueue& queue = state.OwnQueue();
  const Filter range{filter, first, last};
  Message taken;
  while (!Take(state, queue, range, true, &taken)) {
    if (filter && !state.Find(filter)) {  // nothing can ever come for it
      if (message) *message = {};
      return false;
    }
    WaitForChange(state, queue, lock, range, std::nullopt);
  }
  if (message) *message = taken;
  return taken.message != msg::kQuit;
}

bool Peek(Message* message, Handle filter, uint32_t first, uint32_t last, bool remove) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  Message taken;
  if (!Take(state, state.OwnQueue(), {filter, first, last}, remove, &taken)) return false;
  if (message) *message = taken;
  return true;
}

bool WaitForMessage(uint32_t timeoutMs) {
  State& state = State::Get();
  std::unique_lock<std::mutex> lock(state.lock);
  ThreadQueue& queue = state.OwnQueue();
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeoutMs != kInfinite) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const Filter any{nullptr, 0, 0};
  Message ignored;
  while (!Take(state, queue, any, false, &ignored)) {
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
    WaitForChange(state, queue, lock, any, deadline);
  }
  return true;
}

uint32_t MessageTime() { return t_dispatchedTime ? *t_dispatchedTime : TickCount(); }

intptr_t Dispatch(const Message& message) {
  // The message's time holds while it is handled, and the outer one's again after it.
  const std::optional<uint32_t> outer = std::exchange(t_dispatchedTime, message.time);
  struct Restore {
    const std::optional<uint32_t>& outer;
    ~Restore() { t_dispatchedTime = outer; }
  } restore{outer};
  if (message.message == msg::kTimer && message.lParam) {
    // Only a timer that still runs is called back: the message may have outlived its timer, and
    // a kTimer posted by hand must not make us call an arbitrary address.
    const auto procedure = reinterpret_cast<TimerProcedure>(message.lParam);
    {
      State& state = State::Get();
      std::lock_guard<std::mutex> guard(state.lock);
      const auto timer = FindTimer(state, message.window, message.wParam);
      if (timer == state.timers.end() || timer->procedure != procedure) return 0;
    }
    procedure(message.window, msg::kTimer, message.wParam, message.time);
    return 0;
  }
  if (!message.window) return 0;
  if (message.message == detail::kBringToFrontRequest) return BringToFront(message.window);
  return Send(message.window, message.message, message.wParam, message.lParam);
}

uintptr_t SetTimer(Handle window, uintptr_t id, uint32_t elapseMs, TimerProcedure procedure) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  uint32_t owner;
  auto timer = state.timers.end();
  if (window) {
    const WindowData* data = state.Find(window);
    if (!data || data->destroying) return 0;
    owner = data->owner;
    timer = FindTimer(state, window, id);
  } else {
    owner = CurrentThreadId();
    state.OwnQueue();
    if (id) timer = FindTimer(state, nullptr, id);
    if (timer != state.timers.end() && timer->owner != owner) timer = state.timers.end();
    if (timer == state.timers.end()) id = state.NewTimerId();
  }
  const uint32_t elapse = std::clamp(elapseMs, kMinimumElapseMs, kMaximumElapseMs);
  const int64_t dueMs = NowMs() + elapse;
  if (timer == state.timers.end()) {
    state.timers.insert({window, id, owner, elapse, dueMs, state.NewTimerOrder(), procedure});
  } else {
    state.timers.modify(timer, [&](Timer& restarted) {
      restarted.elapseMs = elapse;
      restarted.dueMs = dueMs;
      restarted.procedure = procedure;
    });
  }
  if (ThreadQueue* queue = state.QueueOf(owner)) queue->wake.notify_all();
  return id ? id : 1;
}

bool KillTimer(Handle window, uintptr_t id) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const auto timer = FindTimer(state, window, id);
  if (timer == state.timers.end()) return false;
  state.timers.erase(timer);
  return true;
}

}  // namespace platform::window

namespace platform::window::detail {

void Enqueue(State& state, ThreadQueue& queue, const Message& message) {
  queue.posted.push_back(message);
  if (state.logging) state.log.push_back({message.window, message.message, message.wParam, message.lParam, true});
  queue.wake.notify_all();
}

}  // namespace platform::window::detail
