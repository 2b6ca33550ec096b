// Alternation - see Alternation.h.
#include "Alternation.h"

// Times two steps in alternation and reports the ratio of their summed seconds; Run aims total_ at
// the running side's sum, which the step's own Start and Stop calls feed.
double Alternation::Now() const {
  timespec now;
  clock_gettime(clock_, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Alternation::Start() { start_ = Now(); }

// Adds instead of assigning, so one step may time several separate stretches.
void Alternation::Stop() { *total_ += Now() - start_; }

void Alternation::Run(benchmark::State& state, const Step& engine, const Step& floor) {
  double engineSeconds = 0, floorSeconds = 0;
  bool engineFirst = true;
  auto step = [this](const Step& side, double* total) {
    total_ = total;
    side(*this);
  };
  for (auto _ : state) {
    if (engineFirst) {
      step(engine, &engineSeconds);
      step(floor, &floorSeconds);
    } else {
      step(floor, &floorSeconds);
      step(engine, &engineSeconds);
    }
    engineFirst = !engineFirst;
  }
  // The sums are locals of Run, so the pointer must not outlive them.
  total_ = nullptr;
  if (floorSeconds > 0) state.counters["engineOverFloor"] = engineSeconds / floorSeconds;
}
