// AcThread.h - the service's worker thread: a named thread that runs one work step over and over,
// and that other threads can pause, resume and stop between two steps.
// Waits for the worker are bounded by a limit (five minutes; tests give a shorter one) and are
// logged when they fail. While a caller of a higher priority waits for the worker, the worker runs
// at the caller's level. A thread is never ended by force: one that outlives the limit at
// destruction is logged and waited for. A subclass stops the thread in its own destructor, since
// the step it overrides is gone once this base's destructor runs. The thread reserves 64 KiB of
// stack and initialises the component model for itself while its loop runs (a failure is logged,
// and the loop runs without it).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/thread.h"

class AcThread {
 public:
  static constexpr uint32_t kWaitLimitMs = 300000;
  // The worker's stack; the decoders it runs keep their large working memory on the heap.
  static constexpr size_t kStackReservation = 0x10000;

  enum State : unsigned { Stopped = 0, Paused = 1, Running = 2 };
  // Exit codes of the worker.
  static constexpr unsigned kExitEnded = 1;    // RunOnce ended the loop
  static constexpr unsigned kExitStopped = 2;  // a stop was asked

  virtual ~AcThread();
  AcThread(const AcThread&) = delete;
  AcThread& operator=(const AcThread&) = delete;

  // Starts the worker unless it still runs.
  void Start();
  // Ends the loop and waits for the thread: 0 without a thread, 1 when the thread has ended or the
  // caller is the worker itself, else the thread's exit code.
  unsigned Stop();
  // Asks the loop to pause before its next step; with `wait`, a caller other than the worker waits
  // until it has paused. False only without a thread.
  bool Pause(bool wait);
  // Releases a paused loop. False only without a thread.
  bool Resume();
  // Sets the worker's level (the configured priority stays). False without a thread.
  bool SetPriority(int level);

  unsigned GetState() const { return m_State.load(); }
  unsigned GetExitCode() const { return m_ExitCode.load(); }

 protected:
  // `name` is kept to 31 characters; `waitLimitMs` bounds every wait for the worker.
  AcThread(const char16_t* name, int priority, uint32_t waitLimitMs = kWaitLimitMs);

  // One work step; false ends the thread, true asks for the next step. Long steps return early
  // when a pause or a stop is requested.
  virtual bool RunOnce() = 0;

  // The worker's own pause once it has found no work left, lost to no wake-up: it reads
  // WakeCount() before it looks for work, and PauseUnlessWoken asks for the pause (as Pause(false)
  // does) only when no Resume has come since, checking and asking under the lock Resume takes.
  // True when the pause was asked for.
  unsigned WakeCount() const { return m_WakeCount.load(); }
  bool PauseUnlessWoken(unsigned seenWakeCount);
  // Runs in PauseUnlessWoken before it checks: lets a test wake the worker at that very point.
  virtual void BeforeIdlePause() {}

  char16_t m_Name[32] = {};
  int m_Priority;
  std::atomic<unsigned> m_StopRequested{0};
  std::atomic<unsigned> m_PauseRequested{0};

 private:
  void ThreadEntry();
  void _ThreadRunningFunction();
  bool Active() const;
  // Raises the worker to the caller's level when the caller's is higher, logging `text`.
  void BoostFor(const char16_t* text, int flag);
  // Pause, and with `seenWakeCount` only when no Resume has come since that count was read.
  bool RequestPause(bool wait, const unsigned* seenWakeCount);

  uint32_t m_WaitLimitMs;
  std::unique_ptr<platform::Thread> m_hThread;
  std::atomic<uint32_t> m_ThreadId{0};
  std::atomic<unsigned> m_State{Stopped};
  std::atomic<unsigned> m_ExitCode{0};
  platform::Event m_hPausedEvent{true, false};
  platform::Event m_hResumeEvent{true, false};
  // Orders the resume event and the pause flag between Resume and a pause request.
  std::mutex m_WakeLock;
  std::atomic<unsigned> m_WakeCount{0};
};
