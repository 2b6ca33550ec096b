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
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include "WindowDirectory.h"
#include "platform/window.h"

namespace platform::window::detail {

// Posted to a window whose process is asked by another to bring it to the front; Dispatch does so on
// the window's own thread (no window procedure sees it).
constexpr uint32_t kBringToFrontRequest = 0x7FFF0001;

// The most messages a thread's queue holds before requests from other processes are dropped, so that
// a flood of them can't take the process's memory.
constexpr size_t kMostPendingFromOthers = 10000;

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
  std::string sharedIn;     // the table of windows it is published in (see WindowDirectory.h), if any
};

// A window of another process, as this process knows it.
struct RemoteWindow {
  std::string table;
  ProcessKey process;
  uint64_t handle = 0;  // in its own process
};

struct Timer {
  Handle window = nullptr;  // null: a timer without a window
  uintptr_t id = 0;
  uint32_t owner = 0;  // the thread whose queue delivers it
  uint32_t elapseMs = 0;
  int64_t dueMs = 0;     // due once the platform clock's milliseconds (TickCount unwrapped) reach it
  uint64_t order = 0;    // in the order timers were made: of timers due at once, the first made goes first
  TimerProcedure procedure = nullptr;
};

// The running timers, found by window and id, and each thread's in the order they fall due, so that
// neither finding one nor taking the next due costs the number of timers.
using Timers = boost::multi_index_container<
    Timer,
    boost::multi_index::indexed_by<
        boost::multi_index::hashed_unique<boost::multi_index::composite_key<
            Timer, boost::multi_index::member<Timer, Handle, &Timer::window>,
            boost::multi_index::member<Timer, uintptr_t, &Timer::id>>>,
        boost::multi_index::ordered_unique<boost::multi_index::composite_key<
            Timer, boost::multi_index::member<Timer, uint32_t, &Timer::owner>,
            boost::multi_index::member<Timer, int64_t, &Timer::dueMs>,
            boost::multi_index::member<Timer, uint64_t, &Timer::order>>>>>;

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
  Timers timers;
  Handle focus = nullptr;
  Handle capture = nullptr;
  Handle foreground = nullptr;
  bool logging = false;
  std::vector<LoggedMessage> log;  // while logging: the messages sent and posted to windows
  std::map<uintptr_t, RemoteWindow> remotes;  // by the handle this process gave each

  // The one state of the process (never destroyed, so threads ending late still find it).
  static State& Get();

  // Everything below expects the lock to be held.
  WindowData* Find(Handle window);  // null for a handle that is not (or no longer) a window
  Handle NewHandle();               // never handed out twice while the process lives
  uintptr_t NewTimerId();
  uint64_t NewTimerOrder();  // for Timer::order
  const ClassInfo* FindClass(std::u16string_view name) const;
  ThreadQueue* QueueOf(uint32_t thread);  // null when that thread has no queue
  // The calling thread's queue, made on first use and dropped (with its timers without a window)
  // when the thread ends.
  ThreadQueue& OwnQueue();
  bool IsVisible(Handle window);
  bool IsSelfOrDescendant(Handle window, Handle ancestor);
  // Drops windows: their records, timers, posted messages, focus and capture.
  void Forget(const std::unordered_set<Handle>& gone);
  // The handle of another process's window (the same one each time it is found).
  Handle RemoteHandle(const std::string& table, const SharedWindow& window);
  const RemoteWindow* FindRemote(Handle window) const;

 private:
  uintptr_t m_nextHandle = 0x10000;
  uintptr_t m_nextTimerId = 1;
  uint64_t m_nextTimerOrder = 0;
};

}  // namespace platform::window::detail

namespace platform::window::detail {

// Sharing with other processes (window_sharing.cpp); called without the lock.
// Publishes a top-level window (its class, text and shown state) or withdraws one that no longer is.
void ShareWindow(Handle window);
// Withdraws windows that are gone: their handles and the tables they were in.
void Unshare(const std::vector<std::pair<Handle, std::string>>& windows);
// The first window of another process with that class and text (either may be empty for any).
Handle FindShared(std::u16string_view className, std::u16string_view text);
// Another process's window as the table has it now; nothing for a handle that is none (any longer).
std::optional<SharedWindow> LookupShared(Handle window);
// Whether a message may be posted to another process's window: its parameters are plain values (no
// address, nothing only the window manager may post). Messages from kUser on are the program's own
// and pass as numbers.
bool CrossesProcesses(uint32_t message);
// Hands a request to another process's window; false when it is none or the message does not cross.
bool DeliverShared(Handle window, Request request, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A request from another process of this user (see WindowDirectory.h), naming the table it found the
// window in. Taken only for a top-level window of this process published in that table, only for a
// message that crosses processes, and only while the window's thread has fewer than
// kMostPendingFromOthers messages waiting; anything else is dropped.
void ReceiveShared(const std::string& table, uint64_t handle, Request request, uint32_t message, uintptr_t wParam,
                   intptr_t lParam);

// Appends a message to a thread's queue and wakes it (message_queue.cpp); expects the lock held.
void Enqueue(State& state, ThreadQueue& queue, const Message& message);

}  // namespace platform::window::detail
