// MappingFence.cpp - the table of fenced ranges and the SIGBUS handler that replaces a range whose
// file was cut short.
#include "MappingFence.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace platform {
namespace {

// A slot's life: free, taken while its range is written, fenced, then (after a fault in its range)
// being replaced and replaced.
enum State : int { kFree, kTaken, kFenced, kReplacing, kReplaced };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<int> protection{0};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uintptr_t>::is_always_lock_free,
              "the signal handler reads the slots without locks");

Slot g_slots[MappingFence::kRoom];
struct sigaction g_previous;  // the SIGBUS action before ours, set once before ours is in place

// Hands a signal that is not ours to the action that was there before.
void PassOn(int signal, siginfo_t* info, void* context) {
  if (g_previous.sa_flags & SA_SIGINFO) return g_previous.sa_sigaction(signal, info, context);
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) return g_previous.sa_handler(signal);
  const bool sent = info->si_code <= 0;  // by a process (kill, sigqueue), not by a fault
  if (g_previous.sa_handler == SIG_IGN && sent) return;  // a fault can't be ignored: it ends the process
  // The default action: a faulting access runs again once this returns, and the signal it raises
  // then ends the process as it would have without us; a sent signal is raised again, delivered
  // once this returns.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (sent) raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  // Only a fault has an address; a signal another process sent names none.
  if (info->si_code <= 0) return PassOn(signal, info, context);
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) < kFenced) continue;
    const uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
    const uintptr_t end = slot.end.load(std::memory_order_relaxed);
    if (address < begin || address >= end) continue;
    int fenced = kFenced;
    if (slot.state.compare_exchange_strong(fenced, kReplacing)) {
      void* replaced = mmap(reinterpret_cast<void*>(begin), end - begin, slot.protection.load(),
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (replaced == MAP_FAILED) {
        slot.state.store(kFenced);
        errno = savedErrno;
        return PassOn(signal, info, context);
      }
      slot.state.store(kReplaced, std::memory_order_release);
    }
    // Another thread replacing the range meanwhile: the access faults again until it is done.
    errno = savedErrno;
    return;
  }
  errno = savedErrno;
  PassOn(signal, info, context);
}

void Install() {
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, nullptr, &g_previous);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

std::unique_ptr<MappingFence> MappingFence::Guard(void* begin, size_t size, int protection) {
  static std::once_flag installed;
  std::call_once(installed, Install);
  for (size_t i = 0; i < kRoom; ++i) {
    Slot& slot = g_slots[i];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kTaken)) continue;
    slot.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_relaxed);
    slot.end.store(reinterpret_cast<uintptr_t>(begin) + size, std::memory_order_relaxed);
    slot.protection.store(protection, std::memory_order_relaxed);
    slot.state.store(kFenced, std::memory_order_release);
    return std::unique_ptr<MappingFence>(new MappingFence(i));
  }
  return nullptr;
}

MappingFence::~MappingFence() { g_slots[m_slot].state.store(kFree, std::memory_order_release); }

bool MappingFence::Damaged() const { return g_slots[m_slot].state.load(std::memory_order_acquire) >= kReplacing; }

}  // namespace platform
