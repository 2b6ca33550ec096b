// com.cpp - per-thread counts of the component model's initialisations.
#include "platform/com.h"

#include <atomic>

namespace platform::com {
namespace {

thread_local int t_initialized = 0;
std::atomic<bool> g_failing{false};

}  // namespace

bool Initialize(ThreadModel) {
  if (g_failing.load()) return false;
  ++t_initialized;
  return true;
}

void Uninitialize() {
  if (t_initialized > 0) --t_initialized;
}

int InitializedCount() { return t_initialized; }

void SetInitializeFailsForTest(bool fails) { g_failing.store(fails); }

}  // namespace platform::com
