// WorkerThread.cpp - the worker's thread: wait for operations, run them, until told to stop.
#include "tessel7/foundation/WorkerThread.h"

#include <exception>

#include "tessel7/foundation/Debug.h"

CWorkerThread::CWorkerThread() : m_bRunning(true) { Start(); }

CWorkerThread::~CWorkerThread() { Stop(); }

void CWorkerThread::Start() {
  std::lock_guard<std::mutex> guard(m_ThreadLock);
  if (m_pThread) return;
  m_bRunning = true;
  auto thread = std::make_unique<platform::Thread>();
  if (thread->Start([this] { ThreadProc(); })) m_pThread = std::move(thread);
}

void CWorkerThread::Stop() {
  std::lock_guard<std::mutex> guard(m_ThreadLock);
  if (!m_pThread) return;
  m_bRunning = false;
  WakeUp();
  m_pThread->Join();
  m_pThread.reset();
}

void CWorkerThread::ThreadProc() {
  while (WaitForWork([this] { return !m_bRunning; })) {
    // A failing call must not end the thread: later posts would never run.
    try {
      RunOperations();
    } catch (const std::exception& e) {
      Debug::Trace("CWorkerThread: an operation failed: %s\n", e.what());
    } catch (...) {
      Debug::Trace("CWorkerThread: an operation failed\n");
    }
  }
}
