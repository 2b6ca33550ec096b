// thread.cpp - threads with recorded priorities, the recursive lock, events and thread-local slots.
// Named mutexes live in named_mutex.cpp.
#include "platform/thread.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/debug.h"
#include "platform/text.h"

namespace platform {
namespace {

// Waits on `cv` until `ready` holds or the time is up; true when it holds.
template <typename Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Ready ready) {
  if (timeoutMs == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

// The level a thread reads as its own: its Thread's record, or this fallback for other threads.
thread_local std::atomic<int> t_ownPriority{kThreadPriorityNormal};
thread_local std::atomic<int>* t_priority = &t_ownPriority;

}  // namespace

uint32_t CurrentThreadId() {
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t id = next.fetch_add(1);
  return id;
}

int CurrentThreadPriority() { return t_priority->load(); }

// ---- Thread ----

struct Thread::State {
  std::mutex lock;
  std::condition_variable changed;
  bool running = false;  // from Start until the body has returned
  uint32_t id = 0;
  pthread_t handle{};
  bool joinable = false;  // a started thread not joined yet: by Join, the next Start or the destructor
  std::atomic<int> priority{kThreadPriorityNormal};

  // What a new thread is given: its state and its body.
  struct Launch {
    std::shared_ptr<State> state;
    std::function<void()> body;
  };

  static void* Entry(void* argument) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    Run(std::move(launch->state), std::move(launch->body));
    return nullptr;
  }

  static void Run(std::shared_ptr<State> state, std::function<void()> body) {
    t_priority = &state->priority;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      state->id = CurrentThreadId();
    }
    state->changed.notify_all();
    try {
      body();
    } catch (const std::exception& e) {
      DebugOutput(FormatString(u"Thread %u ended by an exception: %hs\n", state->id, e.what()));
    } catch (...) {
      DebugOutput(FormatString(u"Thread %u ended by an exception\n", state->id));
    }
    {
      std::lock_guard<std::mutex> guard(state->lock);
      state->running = false;
    }
    state->changed.notify_all();
    t_priority = &t_ownPriority;
  }

  bool OnThisThread() const { return joinable && pthread_equal(handle, pthread_self()); }
};

Thread::Thread() : m_state(std::make_shared<State>()) {}

Thread::~Thread() {
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (!m_state->joinable) return;
    if (m_state->OnThisThread()) {
      // Destroyed by its own body: the thread keeps the state alive until it ends.
      pthread_detach(m_state->handle);
      m_state->joinable = false;
      return;
    }
  }
  Join(kInfinite);
}

bool Thread::Start(std::function<void()> body, size_t stackSize) {
  if (!body) return false;
  std::unique_lock<std::mutex> lock(m_state->lock);
  if (m_state->running) return false;
  if (m_state->joinable) {  // its body has returned already
    pthread_join(m_state->handle, nullptr);
    m_state->joinable = false;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stackSize) {
    stackSize = std::max(stackSize, kLeastStackSize);
    pthread_attr_setstacksize(&attributes, stackSize);
  }
  auto launch = std::make_unique<State::Launch>(State::Launch{m_state, std::move(body)});
  m_state->running = true;
  m_state->id = 0;
  const int error = pthread_create(&m_state->handle, &attributes, &State::Entry, launch.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    m_state->running = false;
    DebugOutput(FormatString(u"Thread: cannot start a thread: error %d\n", error));
    return false;
  }
  launch.release();  // the thread's now
  m_state->joinable = true;
  m_state->changed.wait(lock, [this] { return m_state->id != 0; });
  return true;
}

bool Thread::Join(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_state->lock);
  if (m_state->OnThisThread()) return false;
  if (!WaitFor(m_state->changed, lock, timeoutMs, [this] { return !m_state->running; })) return false;
  if (!m_state->joinable) return true;
  const pthread_t ended = m_state->handle;
  m_state->joinable = false;
  lock.unlock();
  pthread_join(ended, nullptr);
  return true;
}

bool Thread::Running() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->running;
}

uint32_t Thread::Id() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->id;
}

bool Thread::SetPriority(int priority) {
  if (priority < kThreadPriorityTimeCritical || priority > kThreadPriorityIdle) return false;
  m_state->priority.store(priority);
  return true;
}

int Thread::GetPriority() const { return m_state->priority.load(); }

// ---- CriticalSection ----

struct CriticalSection::Impl {
  std::recursive_mutex mutex;
};

CriticalSection::CriticalSection() : m_impl(std::make_unique<Impl>()) {}
CriticalSection::~CriticalSection() = default;
void CriticalSection::lock() { m_impl->mutex.lock(); }
bool CriticalSection::try_lock() { return m_impl->mutex.try_lock(); }
void CriticalSection::unlock() { m_impl->mutex.unlock(); }

// ---- Event ----

struct Event::Impl {
  std::mutex lock;
  std::condition_variable changed;
  bool manualReset;
  bool set;
};

Event::Event(bool manualReset, bool initiallySet) : m_impl(std::make_unique<Impl>()) {
  m_impl->manualReset = manualReset;
  m_impl->set = initiallySet;
}

Event::~Event() = default;

void Event::Set() {
  // Waiters are told while the lock is held: one that returns from Wait may destroy the event, so
  // nothing here may touch it once the lock is let go.
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->set = true;
  // A manual-reset event releases every waiter; an auto-reset one releases one and resets.
  if (m_impl->manualReset)
    m_impl->changed.notify_all();
  else
    m_impl->changed.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->set = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_impl->lock);
  if (!WaitFor(m_impl->changed, lock, timeoutMs, [this] { return m_impl->set; })) return false;
  if (!m_impl->manualReset) m_impl->set = false;
  return true;
}

// ---- Thread-local slots ----
// Each slot has a generation: odd while allocated, even while free, raised by every Alloc and Free.
// A thread's value counts only when it was stored under the slot's current generation, so a newly
// allocated slot reads null everywhere without visiting the other threads.

namespace {

std::mutex g_tlsLock;  // serialises Alloc and Free
std::array<std::atomic<uint64_t>, kTlsSlotCount> g_tlsGeneration{};

struct TlsValue {
  uint64_t generation;
  void* value;
};
thread_local std::array<TlsValue, kTlsSlotCount> t_tlsValues{};

bool Allocated(uint64_t generation) { return generation % 2 == 1; }

}  // namespace

uint32_t TlsAlloc() {
  std::lock_guard<std::mutex> guard(g_tlsLock);
  for (uint32_t i = 0; i < kTlsSlotCount; ++i) {
    if (!Allocated(g_tlsGeneration[i].load())) {
      g_tlsGeneration[i].fetch_add(1);
      return i;
    }
  }
  return kTlsOutOfIndexes;
}

bool TlsFree(uint32_t index) {
  if (index >= kTlsSlotCount) return false;
  std::lock_guard<std::mutex> guard(g_tlsLock);
  if (!Allocated(g_tlsGeneration[index].load())) return false;
  g_tlsGeneration[index].fetch_add(1);
  return true;
}

void* TlsGetValue(uint32_t index) {
  if (index >= kTlsSlotCount) return nullptr;
  const uint64_t generation = g_tlsGeneration[index].load();
  const TlsValue& slot = t_tlsValues[index];
  return Allocated(generation) && slot.generation == generation ? slot.value : nullptr;
}

bool TlsSetValue(uint32_t index, void* value) {
  if (index >= kTlsSlotCount) return false;
  const uint64_t generation = g_tlsGeneration[index].load();
  if (!Allocated(generation)) return false;
  t_tlsValues[index] = {generation, value};
  return true;
}

}  // namespace platform
