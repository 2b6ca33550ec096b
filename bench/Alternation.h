// Alternation - the two sides of a pair run in turn inside one benchmark: a step of one side, then
// a step of the other, which goes first swapped every turn (the first of a turn reads a little
// slower). Each step times its own part between Start and Stop, on one clock for both sides, so
// whatever the machine does meanwhile (a spell of load, a processor running faster or slower for a
// few seconds) falls on both sides alike. Used for the pairs whose margin is narrower than the
// machine's swing between repetitions; bench/README.md says which, and why.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <functional>

class Alternation {
 public:
  using Step = std::function<void(Alternation&)>;

  // `clock`: CLOCK_THREAD_CPUTIME_ID for work all on the calling thread, CLOCK_MONOTONIC for work
  // that also waits on other threads (GL's).
  explicit Alternation(clockid_t clock) : clock_(clock) {}

  // A step calls these around the part of it that is timed.
  void Start();
  void Stop();

  // The benchmark's iterations, each a turn of a step of both sides; the counter "engineOverFloor"
  // is the engine side's timed total over the floor side's.
  void Run(benchmark::State& state, const Step& engine, const Step& floor);

 private:
  double Now() const;

  clockid_t clock_;
  double start_ = 0;
  double* total_ = nullptr;  // the running side's
};
