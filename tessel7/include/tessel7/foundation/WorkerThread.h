// WorkerThread.h - a dispatcher with a thread of its own that runs its queue.
// The thread starts with the object, sleeps until something is posted and then runs the queue
// until it is empty. Stop (or destruction) ends it once the queue it is running is done; an
// operation that throws is traced and the thread carries on.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/thread.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/ThreadDispatcher.h"

class TESSEL7_API CWorkerThread : public CThreadDispatcher {
 public:
  CWorkerThread();  // starts the thread
  ~CWorkerThread() override;

  // Starts the thread when none runs.
  void Start();
  // Ends the thread and waits for it, without a time limit. Not for calls running on the worker
  // itself: the thread is then only told to end after its current call.
  void Stop();

 private:
  void ThreadProc();

  std::atomic<bool> m_bRunning;
  std::mutex m_ThreadLock;
  std::unique_ptr<platform::Thread> m_pThread;
};
