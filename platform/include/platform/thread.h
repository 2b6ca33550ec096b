// thread.h - threads, locks, events, thread-local storage and named mutexes.
// Stands in for the phone's thread and synchronisation services. Threads carry a recorded priority
// (the scheduler is not asked to honour it) and a small numeric id. Named mutexes are shared by
// the processes of one user and device root: robust, process-shared mutexes in files of a folder of
// the device root private to the user (in named shared memory when there is no device root folder),
// so a holder that dies is reported to the next owner instead of being waited for. Waits take
// milliseconds; kInfinite waits for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFF;

// A process-unique, non-zero id of the calling thread (stable for the thread's life).
PLATFORM_API uint32_t CurrentThreadId();

// Thread priorities on the phone's eight levels: a smaller number is a higher priority.
constexpr int kThreadPriorityTimeCritical = 0;
constexpr int kThreadPriorityNormal = 3;
constexpr int kThreadPriorityIdle = 7;

// The recorded priority of the calling thread: its Thread's level, or normal for a thread that was
// not started through Thread.
PLATFORM_API int CurrentThreadPriority();

class PLATFORM_API Thread {
 public:
  Thread();
  ~Thread();  // joins a thread that is still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `body` on a new thread. False when the thread could not be made or one already runs.
  // `stackSize` is the bytes of stack the thread reserves (rounded up to kLeastStackSize); 0 takes
  // the system's default. The stack does not grow past what was reserved.
  bool Start(std::function<void()> body, size_t stackSize = 0);
  static constexpr size_t kLeastStackSize = 64 * 1024;
  // Waits for the thread to end; true when it ended within the time (or none was started). False at
  // once when called from the thread itself. A body that throws ends its thread with a debug message.
  bool Join(uint32_t timeoutMs = kInfinite);
  bool Running() const;
  uint32_t Id() const;  // the started thread's CurrentThreadId(); 0 before Start

  // Records the level, before or while the thread runs. False (and nothing changes) for a level
  // outside kThreadPriorityTimeCritical..kThreadPriorityIdle.
  bool SetPriority(int priority);
  int GetPriority() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

// A recursive lock, as the phone's critical section is.
class PLATFORM_API CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void lock();
  bool try_lock();
  void unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Manual-reset or auto-reset event.
class PLATFORM_API Event {
 public:
  Event(bool manualReset, bool initiallySet);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set();
  void Reset();
  // True when the event was set within the time (an auto-reset event is then reset again).
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Thread-local slots, as the phone's TLS indexes: kTlsSlotCount of them, each holding one value per
// thread. Alloc returns kTlsOutOfIndexes when all are taken; a newly allocated slot reads null in
// every thread. Get on a free slot returns null; Set and Free on a free slot return false.
constexpr uint32_t kTlsSlotCount = 64;
constexpr uint32_t kTlsOutOfIndexes = 0xFFFFFFFF;
PLATFORM_API uint32_t TlsAlloc();
PLATFORM_API bool TlsFree(uint32_t index);
PLATFORM_API void* TlsGetValue(uint32_t index);
PLATFORM_API bool TlsSetValue(uint32_t index, void* value);

enum class WaitResult { Acquired, Abandoned, Timeout, Failed };

// A mutex named across processes. Recursive for its owning thread, like the phone's mutexes.
// Abandoned means the previous holder (thread or process) died holding it; the caller now owns it.
// Names are compared exactly and may hold any characters; an empty name makes an unnamed mutex of
// this object alone. The namespace is the device's and the user's: processes with another device
// root, or of other users, do not see the names.
// The name lives while some process has it open. A handle belongs to the process that opened it: in
// a forked child it fails, and the child opens the name for itself.
class PLATFORM_API NamedMutex {
 public:
  // Opens the mutex of that name, creating it when no process has it yet.
  explicit NamedMutex(std::u16string_view name);
  // Releases what the destroying thread holds through this object (a holder closing its handle
  // does not leave the others waiting).
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // False when the mutex's file could not be made: the device root's disk is full, the root has no
  // folder ".mutexes" of its own to keep it in (a file or a link of that name, another user's, no
  // permission), or the name is not a file (a folder, a FIFO, a link); also once another process has
  // removed or replaced the file. The debug output says why. Names are never kept outside the root.
  bool Valid() const;
  bool AlreadyExisted() const;  // some handle, of this process or another, had it open already
  WaitResult Lock(uint32_t timeoutMs = kInfinite);  // 0 only tries
  bool Unlock();  // false when the caller does not own it

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
