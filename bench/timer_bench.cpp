// A timer's firing (the queue hands out the due one, the dispatch calls its procedure) among 3,000
// timers that are not due, against the floor: the same firing with no other timer. The firing must
// not cost the number of timers. Both run on the platform's virtual clock, moved on by the timer's
// interval before each firing, so every iteration fires exactly one timer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"

namespace {

namespace window = platform::window;

constexpr uint32_t kIntervalMs = 10;
constexpr uint32_t kNeverDueMs = 0x7FFFFFFF;  // the longest interval: not due within any run

long g_firings = 0;
void CountFiring(window::Handle, uint32_t, uintptr_t, uint32_t) { ++g_firings; }

void FireAmong(benchmark::State& state, int others) {
  platform::VirtualClock clock;
  platform::SetClock(&clock);
  std::vector<uintptr_t> timers;
  for (int i = 0; i < others; ++i) timers.push_back(window::SetTimer(nullptr, 0, kNeverDueMs, &CountFiring));
  timers.push_back(window::SetTimer(nullptr, 0, kIntervalMs, &CountFiring));
  g_firings = 0;
  for (auto _ : state) {
    clock.Advance(kIntervalMs);
    window::Message message;
    if (window::Peek(&message)) window::Dispatch(message);
  }
  state.counters["firings"] = static_cast<double>(g_firings) / static_cast<double>(state.iterations());
  for (uintptr_t id : timers) window::KillTimer(nullptr, id);
  platform::SetClock(nullptr);
}

void BM_TimerFiringAmong3000(benchmark::State& state) { FireAmong(state, 3000); }
BENCHMARK(BM_TimerFiringAmong3000);

void BM_TimerFiringAloneFloor(benchmark::State& state) { FireAmong(state, 0); }
BENCHMARK(BM_TimerFiringAloneFloor);

}  // namespace
