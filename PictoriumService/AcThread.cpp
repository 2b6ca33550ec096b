// AcThread.cpp - the worker thread's loop and its pause, resume and stop handshake.
// The handshake uses the two request flags, the state word and two manual-reset events; the worker
// reads the flags between two steps. A lock and a count of wake-ups keep a Resume from falling
// between the worker's own check for work and its pause.
#include "AcThread.h"

#include <algorithm>

#include "PhotoLog.h"
#include "platform/com.h"
#include "platform/text.h"

AcThread::AcThread(const char16_t* name, int priority, uint32_t waitLimitMs)
    : m_Priority(priority), m_WaitLimitMs(waitLimitMs) {
  const size_t length = std::min<size_t>(platform::Length(name), 31);
  std::copy(name, name + length, m_Name);
}

AcThread::~AcThread() {
  PhotoLog(u"AcThread::~AcThread() : Thread = %s", m_Name);
  if (!m_hThread) return;
  m_StopRequested = 1;
  Resume();
  if (platform::CurrentThreadId() == m_ThreadId) {
    PhotoLog(u"AcThread: Wait thread end failed");
  } else if (!m_hThread->Join(m_WaitLimitMs)) {
    // Ending a thread by force could leave the locks it holds taken for good: wait on instead.
    PhotoLog(u"AcThread: Wait thread end time out and terminated by force");
    m_hThread->Join(platform::kInfinite);
  }
  m_hThread.reset();
}

bool AcThread::Active() const { return m_hThread && m_hThread->Running(); }

void AcThread::Start() {
  if (Active()) return;
  m_hThread.reset();
  m_StopRequested = 0;
  m_PauseRequested = 0;
  // A stop of an earlier run left the paused event signalled: a pause of this run waits for its own.
  m_hPausedEvent.Reset();
  m_hThread = std::make_unique<platform::Thread>();
  if (!m_hThread->Start([this] { ThreadEntry(); }, kStackReservation)) {
    m_hThread.reset();
    PhotoLog(u"AcThread: Create thread error.(%s)", m_Name);
    return;
  }
  SetPriority(m_Priority);
  PhotoLog(u"AcThread: Thread id %x is running. (%s)", m_hThread->Id(), m_Name);
}

void AcThread::ThreadEntry() {
  m_ThreadId = platform::CurrentThreadId();
  _ThreadRunningFunction();
}

void AcThread::_ThreadRunningFunction() {
  m_State = Running;
  const bool com = platform::com::Initialize(platform::com::ThreadModel::kMultithreaded);
  if (!com) PhotoLog(u"CoInitialize NG in athread");
  unsigned exitCode = kExitEnded;
  bool stopped = false;
  for (;;) {
    if (!m_PauseRequested) {
      if (m_StopRequested) {
        stopped = true;
        break;
      }
      if (!RunOnce()) break;
    }
    if (m_StopRequested) {
      stopped = true;
      break;
    }
    if (m_PauseRequested) {
      PhotoLog(u"AcThread::_ThreadRunningFunction(paused) : Thread = %s", m_Name);
      m_State = Paused;
      m_hPausedEvent.Set();
      m_PauseRequested = 0;
      m_hResumeEvent.Wait();
      m_hPausedEvent.Reset();
      m_State = Running;
      PhotoLog(u"AcThread::_ThreadRunningFunction(resumed) : Thread = %s", m_Name);
    }
    m_State = Running;
  }
  if (stopped) {
    PhotoLog(u"AcThread::_ThreadRunningFunction(stopped) : Thread = %s", m_Name);
    m_State = Stopped;
    exitCode = kExitStopped;
    m_hPausedEvent.Set();  // a waiting Pause returns
  }
  if (com) platform::com::Uninitialize();
  m_State = Stopped;
  m_ThreadId = 0;
  m_ExitCode = exitCode;
  PhotoLog(u"AcThread::_ThreadRunningFunction(exit) : Thread = %s", m_Name);
}

void AcThread::BoostFor(const char16_t* text, int flag) {
  const int caller = platform::CurrentThreadPriority();
  if (caller >= m_Priority) return;
  SetPriority(caller);
  PhotoLog(text, flag, m_Priority, caller);
}

bool AcThread::Pause(bool wait) { return RequestPause(wait, nullptr); }

bool AcThread::PauseUnlessWoken(unsigned seenWakeCount) {
  BeforeIdlePause();
  return RequestPause(false, &seenWakeCount);
}

bool AcThread::RequestPause(bool wait, const unsigned* seenWakeCount) {
  if (!m_hThread) return false;
  const auto request = [this, seenWakeCount] {
    std::lock_guard<std::mutex> lock(m_WakeLock);
    if (seenWakeCount && *seenWakeCount != m_WakeCount) return false;
    m_hResumeEvent.Reset();
    m_PauseRequested = 1;
    return true;
  };
  const unsigned state = m_State;
  if (state == Stopped) {
    // The loop has not begun or has ended: one that begins later pauses before its first step.
    return request();
  }
  if (state == Paused) {
    if (m_PauseRequested) return true;
    PhotoLog(u"AcThread: pause before resumed");
  }
  PhotoLog(u"<<< AcThread::Pause(%d) : Thread = %s", static_cast<int>(wait), m_Name);
  if (!request()) return false;
  if (wait && platform::CurrentThreadId() != m_ThreadId) {
    BoostFor(u"AcThread::Pause(%d) : Thread priority upgrade from %d to %d", static_cast<int>(wait));
    const bool paused = m_hPausedEvent.Wait(m_WaitLimitMs);
    SetPriority(m_Priority);
    if (!paused) PhotoLog(u"AcThread: Pause thread end time out!");
  }
  PhotoLog(u">>> AcThread::Pause : Thread = %s", m_Name);
  return true;
}

bool AcThread::Resume() {
  if (!m_hThread) return false;
  PhotoLog(u"AcThread::Resume() : Thread = %s", m_Name);
  std::lock_guard<std::mutex> lock(m_WakeLock);
  ++m_WakeCount;
  m_PauseRequested = 0;
  m_hResumeEvent.Set();
  return true;
}

unsigned AcThread::Stop() {
  if (!m_hThread) return 0;
  // A thread whose loop has not begun yet is stopped all the same: it ends before its first step.
  if (m_State == Stopped && !Active()) return 1;
  PhotoLog(u"AcThread::Stop(%d) : Thread = %s", 1, m_Name);
  m_StopRequested = 1;
  Resume();
  if (platform::CurrentThreadId() == m_ThreadId) {
    PhotoLog(u"AcThread::Stop : Thread = %s", m_Name);
    return 1;
  }
  BoostFor(u"AcThread::Stop(%d) : Thread priority upgrade from %d to %d", 1);
  if (!m_hThread->Join(m_WaitLimitMs)) PhotoLog(u"AcThread: Pause thread end time out!");
  // Closing the thread waits on one that outlived the limit: it is never left running unowned.
  m_hThread.reset();
  return m_ExitCode;
}

bool AcThread::SetPriority(int level) {
  if (!m_hThread) return false;
  PhotoLog(u"TP %s %d", m_Name, level);
  return m_hThread->SetPriority(level);
}
