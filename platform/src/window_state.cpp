// window_state.cpp - the window manager's shared state: lookups, handles, queues and forgetting.
#include "window_state.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "platform/edit.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace platform::window::detail {
namespace {

// Handles step like aligned pointers, so code that keeps flags in the low bits still works.
constexpr uintptr_t kHandleStep = 4;

// Ends the calling thread's queue when the thread ends.
struct QueueRelease {
  // Runs as the thread ends and takes the lock itself, so a thread must not end while still
  // holding it.
  ~QueueRelease() {
    State& state = State::Get();
    const uint32_t thread = CurrentThreadId();
    std::lock_guard<std::mutex> guard(state.lock);
    state.queues.erase(thread);
    auto& byThread = state.timers.get<1>();
    // The second index sorts by owner, then due time, then order, so the owner alone finds the
    // thread's first timer and its timers lie side by side. Those with a window stay; Forget drops
    // them with the window.
    for (auto it = byThread.lower_bound(std::make_tuple(thread)); it != byThread.end() && it->owner == thread;)
      it = it->window ? std::next(it) : byThread.erase(it);
  }
};

}  // namespace

State& State::Get() {
  // The classes every process has without registering them.
  static State* state = [] {
    auto* made = new State;
    made->classes.push_back({edit::kClassName, edit::Procedure, 0});
    return made;
  }();
  return *state;
}

WindowData* State::Find(Handle window) {
  // Map nodes don't move, so the pointer outlasts the adding of other windows and ends when Forget
  // erases this one.
  auto it = windows.find(reinterpret_cast<uintptr_t>(window));
  return it == windows.end() ? nullptr : &it->second;
}

// Starts at 0x10000, then 0x10004, 0x10008. RemoteHandle draws from the same counter, so its
// handles never equal one given out here.
Handle State::NewHandle() {
  const uintptr_t value = m_nextHandle;
  m_nextHandle += kHandleStep;
  return reinterpret_cast<Handle>(value);
}

uintptr_t State::NewTimerId() { return m_nextTimerId++; }

uint64_t State::NewTimerOrder() { return m_nextTimerOrder++; }

const ClassInfo* State::FindClass(std::u16string_view name) const {
  // The result points into the vector, so registering another class can leave it dangling.
  for (const ClassInfo& info : classes)
    if (EqualsNoCase(info.name, name)) return &info;
  return nullptr;
}

ThreadQueue* State::QueueOf(uint32_t thread) {
  auto it = queues.find(thread);
  return it == queues.end() ? nullptr : &it->second;
}

ThreadQueue& State::OwnQueue() {
  // Constructed on a thread's first pass through here, which is what arranges for its destructor
  // to run at thread end.
  static thread_local QueueRelease release;
  (void)release;
  return queues[CurrentThreadId()];
}

bool State::IsVisible(Handle window) {
  for (WindowData* data = Find(window); data; data = Find(data->parent)) {
    if (!(data->style & kStyleVisible)) return false;
    if (!data->parent) return true;
  }
  // Reached for an unknown handle, or when a parent's record is gone.
  return false;
}

bool State::IsSelfOrDescendant(Handle window, Handle ancestor) {
  for (Handle h = window; h;) {
    // Compared before the lookup, so a handle counts as its own descendant even without a record.
    if (h == ancestor) return true;
    const WindowData* data = Find(h);
    h = data ? data->parent : nullptr;
  }
  return false;
}

void State::Forget(const std::unordered_set<Handle>& gone) {
  // Unlinking comes before the erasing below, because the parent is read from the record. Children
  // are not followed: the caller must list them in the set too.
  for (Handle h : gone) {
    WindowData* data = Find(h);
    if (!data) continue;
    if (WindowData* parent = Find(data->parent)) {
      auto& siblings = parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
    }
  }
  for (Handle h : gone) windows.erase(reinterpret_cast<uintptr_t>(h));
  for (auto it = timers.begin(); it != timers.end();) it = gone.count(it->window) ? timers.erase(it) : std::next(it);
  for (auto& [thread, queue] : queues) {
    auto& posted = queue.posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const Message& m) { return gone.count(m.window); }),
                 posted.end());
  }
  if (gone.count(focus)) focus = nullptr;
  if (gone.count(capture)) capture = nullptr;
  if (gone.count(foreground)) foreground = nullptr;
}

Handle State::RemoteHandle(const std::string& table, const SharedWindow& window) {
  // All three must match, since every process counts its handles from the same start and two can
  // hold equal values.
  for (const auto& [value, known] : remotes)
    if (known.table == table && known.process == window.process && known.handle == window.handle)
      return reinterpret_cast<Handle>(value);
  const Handle handle = NewHandle();
  remotes[reinterpret_cast<uintptr_t>(handle)] = {table, window.process, window.handle};
  return handle;
}

const RemoteWindow* State::FindRemote(Handle window) const {
  auto it = remotes.find(reinterpret_cast<uintptr_t>(window));
  return it == remotes.end() ? nullptr : &it->second;
}

}  // namespace platform::window::detail
