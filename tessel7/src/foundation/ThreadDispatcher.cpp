// ThreadDispatcher.cpp - the operation queue of a dispatcher and the registry of dispatchers.
#include "tessel7/foundation/ThreadDispatcher.h"

#include <stdexcept>

#include "platform/clock.h"
#include "tessel7/foundation/Debug.h"

// Queues calls for a thread and runs them in the order posted, on whichever thread calls the Run
// methods. Enqueue adds and TakeNext removes under m_TableLock, but a call runs after that lock is
// released, so it may itself post or cancel. A map under DispatcherLock finds a dispatcher by
// thread id and is deleted when its last entry goes. Where both are held, m_ConditionLock is taken
// before m_TableLock.
std::map<ThreadID, CThreadDispatcher*>* CThreadDispatcher::Dispatchers = nullptr;
std::mutex CThreadDispatcher::DispatcherLock;

CThreadDispatcher::CThreadDispatcher() : m_NextID(0) {}

CThreadDispatcher::~CThreadDispatcher() {
  // A registry entry must not outlive its dispatcher: posts through it would reach freed memory.
  std::lock_guard<std::mutex> guard(DispatcherLock);
  if (!Dispatchers) return;
  // Looks through the whole map, as one dispatcher may be registered under several ids.
  for (auto it = Dispatchers->begin(); it != Dispatchers->end();)
    it = it->second == this ? Dispatchers->erase(it) : std::next(it);
  if (Dispatchers->empty()) {
    delete Dispatchers;
    Dispatchers = nullptr;
  }
}

unsigned CThreadDispatcher::GetNextID() { return ++m_NextID; }

void CThreadDispatcher::Enqueue(unsigned id, std::function<void()> call) {
  // The condition lock is held from before the operation shows until the waiters are told: once it
  // shows, it may run and its owner destroy this dispatcher, and a worker's Stop takes that lock.
  std::lock_guard<std::mutex> wake(m_ConditionLock);
  {
    std::lock_guard<std::mutex> guard(m_TableLock);
    m_Operations.push_back(DispatcherOperation{id, true, std::move(call)});
    // Runs with both locks held, so it must not call back into methods that take either: a
    // std::mutex can't be locked twice by one thread.
    m_Posted();
  }
  m_WakeUp.notify_all();
}

void CThreadDispatcher::WakeUp() {
  // With the lock taken, a waiter that has tested its condition under it but not yet begun to wait
  // can't miss the notification.
  std::lock_guard<std::mutex> guard(m_ConditionLock);
  m_WakeUp.notify_all();
}

std::function<void()> CThreadDispatcher::TakeNext(bool skipCancelled) {
  std::lock_guard<std::mutex> guard(m_TableLock);
  while (!m_Operations.empty()) {
    std::function<void()> call;
    // The container's elements are const, so the call is moved out through modify. A cancelled
    // operation leaves call empty.
    m_Operations.modify(m_Operations.begin(), [&call](DispatcherOperation& operation) {
      if (operation.active) call = std::move(operation.call);
    });
    m_Operations.pop_front();
    // Without skipCancelled a cancelled operation comes back as an empty call, so
    // RunSingleOperation uses it up and runs nothing. With it, an empty answer means the queue has
    // run out.
    if (call || !skipCancelled) return call;
  }
  return {};
}

void CThreadDispatcher::RunSingleOperation() {
  if (auto call = TakeNext(false)) call();
}

// Also runs what the calls post meanwhile, so it returns only once it finds the queue empty.
void CThreadDispatcher::RunOperations() {
  while (auto call = TakeNext(true)) call();
}

void CThreadDispatcher::RunOperations(unsigned long ms) {
  const uint32_t start = platform::TickCount();
  while (auto call = TakeNext(true)) {
    call();
    // Tested after each call, so even a limit of 0 runs one operation, and a long call is not cut
    // short.
    if (platform::TickCount() - start >= ms) return;
  }
}

void CThreadDispatcher::CancelOperation(unsigned id) {
  std::lock_guard<std::mutex> guard(m_TableLock);
  auto& byId = m_Operations.get<1>();
  // Cancelled operations stay queued until taken, so Empty still counts them. One already taken is
  // not reached.
  for (auto [it, end] = byId.equal_range(id); it != end; ++it)
    byId.modify(it, [](DispatcherOperation& operation) { operation.active = false; });
}

void CThreadDispatcher::ClearOperation() {
  std::lock_guard<std::mutex> guard(m_TableLock);
  // Destroys the waiting calls under the lock, so what they captured must not use this queue when
  // destroyed.
  m_Operations.clear();
}

bool CThreadDispatcher::Empty() {
  std::lock_guard<std::mutex> guard(m_TableLock);
  return m_Operations.empty();
}

void CThreadDispatcher::RegisterDispatcher(ThreadID id, CThreadDispatcher* dispatcher) {
  if (!dispatcher) {
    Debug::AssertFailure(u"pDispatcher != NULL", u".\\src\\ThreadDispatcher", 13);
    return;
  }
  std::lock_guard<std::mutex> guard(DispatcherLock);
  if (!Dispatchers) Dispatchers = new std::map<ThreadID, CThreadDispatcher*>;
  Dispatchers->emplace(id, dispatcher);  // keeps an existing entry
}

void CThreadDispatcher::UnregisterDispatcher(ThreadID id, CThreadDispatcher*) {
  std::lock_guard<std::mutex> guard(DispatcherLock);
  if (!Dispatchers) return;
  Dispatchers->erase(id);
  if (Dispatchers->empty()) {
    delete Dispatchers;
    Dispatchers = nullptr;
  }
}

// The lock covers only the lookup: the dispatcher has to stay alive for as long as the caller uses
// the pointer.
CThreadDispatcher* CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID id) {
  std::lock_guard<std::mutex> guard(DispatcherLock);
  if (!Dispatchers) return nullptr;
  const auto found = Dispatchers->find(id);
  return found == Dispatchers->end() ? nullptr : found->second;
}

// For callers that require a dispatcher: throws instead of answering null.
CThreadDispatcher* CThreadDispatcher::GetDispatcherForThread(ThreadID id) {
  CThreadDispatcher* dispatcher = GetDispatcherForThreadNoThrow(id);
  if (!dispatcher) {
    Debug::AssertFailure(u"pDispatcher", u".\\src\\ThreadDispatcher", 52);
    throw std::runtime_error("no dispatcher is registered for the thread");
  }
  return dispatcher;
}
