// ThreadDispatcher.h - queues of bound calls that one chosen thread runs, and the process-wide
// registry that finds the queue of a kind of thread.
// Any thread posts a call (with copies of its arguments) and gets back the operation's ID; the
// owning thread runs the queue in posting order with no lock held while a call runs, so a call may
// post again. A cancelled operation stays queued and is dropped, unrun, when a run call reaches it.
// The registry maps a ThreadID to its dispatcher: the UI thread's is ThreadID 0, and the engine's
// timers and the album service post there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/signals2/signal.hpp>

#include "tessel7/foundation/Export.h"

// Which thread a registered dispatcher serves. 0 is the UI thread; the host numbers the others.
enum ThreadID : uint32_t { ThreadID_UI = 0 };

// One queued call.
struct DispatcherOperation {
  unsigned ID;
  bool active;  // false once cancelled: the operation is dropped when reached
  std::function<void()> call;
};

class TESSEL7_API CThreadDispatcher {
 public:
  CThreadDispatcher();
  // Destroys the queued operations unrun, and forgets every registration of this dispatcher.
  virtual ~CThreadDispatcher();
  CThreadDispatcher(const CThreadDispatcher&) = delete;
  CThreadDispatcher& operator=(const CThreadDispatcher&) = delete;

  // Posts `f` called with copies of `args` (a member-function pointer takes its object first)
  // under a new ID, and returns the ID.
  template <typename F, typename... Args,
            typename = std::enable_if_t<!std::is_integral_v<std::decay_t<F>>>>
  unsigned Post(F&& f, Args&&... args) {
    const unsigned id = GetNextID();
    Enqueue(id, Bind(std::forward<F>(f), std::forward<Args>(args)...));
    return id;
  }
  // Posts under an ID the caller took with GetNextID (several operations may share one ID; one
  // CancelOperation withdraws them all). Returns the ID.
  template <typename F, typename... Args>
  unsigned Post(unsigned id, F&& f, Args&&... args) {
    Enqueue(id, Bind(std::forward<F>(f), std::forward<Args>(args)...));
    return id;
  }

  // A new operation ID (the first is 1); safe from any thread.
  unsigned GetNextID();

  // Runs at most one operation: the oldest, unless it was cancelled (then it is only dropped).
  void RunSingleOperation();
  // Runs until the table is empty, operations posted meanwhile included.
  void RunOperations();
  // Runs until the table is empty or `ms` milliseconds have passed; at least one active operation
  // runs, and the limit only keeps new ones from starting.
  void RunOperations(unsigned long ms);
  // Marks every queued operation with this ID inactive.
  void CancelOperation(unsigned id);
  // Destroys every queued operation unrun.
  void ClearOperation();
  bool Empty();

  // Fired once per post on the posting thread while the table lock is held: a slot must be short
  // and must not use this dispatcher.
  boost::signals2::signal<void()>& PostedSignal() { return m_Posted; }

  // The registry. The first registration of an ID stays until it is unregistered; a null
  // dispatcher is refused with an assertion trace.
  static void RegisterDispatcher(ThreadID id, CThreadDispatcher* dispatcher);
  // Removes the entry of the ID, whichever dispatcher it holds.
  static void UnregisterDispatcher(ThreadID id, CThreadDispatcher* dispatcher);
  // Traces an assertion and throws std::runtime_error when none is registered.
  static CThreadDispatcher* GetDispatcherForThread(ThreadID id);
  static CThreadDispatcher* GetDispatcherForThreadNoThrow(ThreadID id);

 protected:
  // Notifies every waiter under the condition lock. A waiter tests its condition under that lock,
  // so a change made before WakeUp cannot slip between its test and its wait.
  void WakeUp();
  // Waits until `stop()` holds (returns false) or the table has an operation (returns true).
  // `stop` is tested under the condition lock.
  template <typename Stop>
  bool WaitForWork(Stop stop) {
    std::unique_lock<std::mutex> lock(m_ConditionLock);
    m_WakeUp.wait(lock, [&] { return stop() || !Empty(); });
    return !stop();
  }

 private:
  using OperationTable = boost::multi_index_container<
      DispatcherOperation,
      boost::multi_index::indexed_by<
          boost::multi_index::sequenced<>,
          boost::multi_index::hashed_non_unique<
              boost::multi_index::member<DispatcherOperation, unsigned, &DispatcherOperation::ID>>>>;

  template <typename F, typename... Args>
  static std::function<void()> Bind(F&& f, Args&&... args) {
    return [f = std::forward<F>(f), bound = std::make_tuple(std::forward<Args>(args)...)]() mutable {
      std::apply(f, bound);
    };
  }
  void Enqueue(unsigned id, std::function<void()> call);
  // Takes the oldest operation off the table and returns its call: empty when it was cancelled or
  // the table was empty. With `skipCancelled`, goes on past cancelled ones, so an empty result
  // means the table ran out.
  std::function<void()> TakeNext(bool skipCancelled);

  boost::signals2::signal<void()> m_Posted;
  std::mutex m_TableLock;
  std::mutex m_ConditionLock;
  std::condition_variable m_WakeUp;
  OperationTable m_Operations;
  std::atomic<unsigned> m_NextID;

  static std::map<ThreadID, CThreadDispatcher*>* Dispatchers;
  static std::mutex DispatcherLock;
};
