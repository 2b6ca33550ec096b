// random.cpp - the process's pseudo-random sequence: state * 214013 + 2531011, each number the
// state's bits 16 to 30.
#include "platform/random.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<uint32_t> g_state{1};

constexpr uint32_t Next(uint32_t state) { return state * 214013u + 2531011u; }

}  // namespace

void SeedRandom(uint32_t seed) { g_state = seed; }

int Random() {
  uint32_t state = g_state.load();
  while (!g_state.compare_exchange_weak(state, Next(state))) {
  }
  return static_cast<int>(Next(state) >> 16 & kRandomMax);
}

}  // namespace platform
