// window_state.h - the window manager's shared state (internal to the platform library).
// Classes, windows, the message queue of each thread that has one, and the running timers, all
// behind one lock. Window procedures are never called with the lock held: callers look up what
// they need, let go of the lock, then call.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/window.h"

namespace platform::window::detail {

struct WindowData {
  std::u16string className;  // as the class was registered
  Procedure procedure = nullptr;
  uint32_t style = 0;  // kStyleVisible is the window's own shown flag
  intptr_t id = 0;
  intptr_t userData = 0;
  Handle parent = nullptr;
  Handle ownerWindow = nullptr;  // the window that owns this one (see Owner)
  std::vector<Handle> children;  // bottom first; a new child goes on top
  std::u16string text;
  Rect rect;  // in the parent's client space
  uint32_t owner = 0;
  bool needsPaint = false;
  bool needsErase = false;  // the pending paint erases the background first
  int caretHides = 0;
  bool destroying = false;  // kDestroy is on its way; gone once that is done
  bool notified = false;    // kDestroy was sent
};

struct Timer {
  Handle window = nullptr;  // null: a timer without a window
  uintptr_t id = 0;
  uint32_t owner = 0;  // the thread whose queue delivers it
  uint32_t elapseMs = 0;
  uint32_t startTick = 0;  // due when TickCount() - startTick >= elapseMs
  TimerProcedure procedure = nullptr;
};

struct ThreadQueue {
  std::deque<Message> posted;
  bool quit = false;
  int quitCode = 0;
  std::condition_variable wake;  // waits on State::lock
};

class State {
 public:
  std::mutex lock;
  std::vector<ClassInfo> classes;
  std::map<uintptr_t, WindowData> windows;  // by handle value, so in order of creation
  std::unordered_map<uint32_t, ThreadQueue> queues;
  std::vector<Timer> timers;  // in order of starting
  Handle focus = nullptr;
  Handle capture = nullptr;
  Handle foreground = nullptr;
  bool logging = false;
  std::vector<LoggedMessage> log;  // while logging: the messages sent and posted to windows

  // The one state of the process (never destroyed, so threads ending late still find it).
  static State& Get();

  // Everything below expects the lock to be held.
  WindowData* Find(Handle window);  // null for a handle that is not (or no longer) a window
  Handle NewHandle();               // never handed out twice while the process lives
  uintptr_t NewTimerId();
  const ClassInfo* FindClass(std::u16string_view name) const;
  ThreadQueue* QueueOf(uint32_t thread);  // null when that thread has no queue
  // The calling thread's queue, made on first use and dropped (with its timers without a window)
  // when the thread ends.
  ThreadQueue& OwnQueue();
  bool IsVisible(Handle window);
  bool IsSelfOrDescendant(Handle window, Handle ancestor);
  // Drops windows: their records, timers, posted messages, focus and capture.
  void Forget(const std::unordered_set<Handle>& gone);

 private:
  uintptr_t m_nextHandle = 0x10000;
  uintptr_t m_nextTimerId = 1;
};

}  // namespace platform::window::detail
