// Benchmarks of the counted heap (luart/ceiling.h), the engine path beside its floor in the same run:
// - BM_CountedNewDeleteInEngineCall against BM_MallocFreeFloor: a block of 48 bytes allocated with
//   operator new and freed with operator delete inside one engine call, where the counted heap
//   counts it against the memory ceiling and gives it back (the program links the counted operator
//   new, as every program hosting the engine does), against the same block taken from glibc's
//   malloc and given back with free, with nothing counted: the cheapest way to get and give back a
//   block. Goal: within 1.5x of the floor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "luart/ceiling.h"

namespace {

constexpr size_t kBlock = 48;
constexpr int kPairsPerLoop = 1000;

void BM_CountedNewDeleteInEngineCall(benchmark::State& bench) {
  const luart::EngineCall call;
  for (auto _ : bench) {
    for (int i = 0; i < kPairsPerLoop; ++i) {
      void* block = ::operator new(kBlock);
      benchmark::DoNotOptimize(block);
      ::operator delete(block);
    }
  }
  bench.SetItemsProcessed(bench.iterations() * kPairsPerLoop);
}
BENCHMARK(BM_CountedNewDeleteInEngineCall);

void BM_MallocFreeFloor(benchmark::State& bench) {
  for (auto _ : bench) {
    for (int i = 0; i < kPairsPerLoop; ++i) {
      void* block = std::malloc(kBlock);
      benchmark::DoNotOptimize(block);
      std::free(block);
    }
  }
  bench.SetItemsProcessed(bench.iterations() * kPairsPerLoop);
}
BENCHMARK(BM_MallocFreeFloor);

}  // namespace
