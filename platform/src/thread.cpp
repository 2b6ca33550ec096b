// thread.cpp - threads with recorded priorities, locks, events, thread-local slots and named mutexes.
#include "platform/thread.h"

#include <atomic>

namespace platform {

uint32_t CurrentThreadId() {
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t id = next.fetch_add(1);
  return id;
}

}  // namespace platform
