// NameHash throughput on typical property and scene-file names, against the floor: a bare loop
// that only reads the same code units (and sums them, so the reads can't be dropped).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessel7/foundation/NameHash.h"

namespace {

const std::vector<std::u16string>& Names() {
  static const std::vector<std::u16string> names = {
      u"Position", u"Rotation", u"Scale", u"Visible", u"Opacity", u"Color", u"Texture", u"Width",
      u"Height", u"InstanceName", u"InFrame", u"Duration", u"FocusIndex", u"ScrollPosition",
      u"AnimationCurve", u"onKeyDown", u"onKeyUp", u"onTimerElapsed", u"BlendMode", u"Anchor"};
  return names;
}

int64_t Units() {
  int64_t units = 0;
  for (const auto& n : Names()) units += static_cast<int64_t>(n.size());
  return units;
}

void BM_NameHash(benchmark::State& state) {
  const auto& names = Names();
  for (auto _ : state) {
    for (const auto& n : names) {
      // Hide the pointer so the compiler can't hash at compile time.
      const char16_t* p = n.c_str();
      benchmark::DoNotOptimize(p);
      benchmark::DoNotOptimize(NameHash(p));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
  state.SetBytesProcessed(state.iterations() * Units() * 2);
}
BENCHMARK(BM_NameHash);

// The floor: one pass over the same units up to each terminator.
void BM_UnitLoopFloor(benchmark::State& state) {
  const auto& names = Names();
  for (auto _ : state) {
    for (const auto& n : names) {
      const char16_t* p = n.c_str();
      benchmark::DoNotOptimize(p);
      uint32_t sum = 0;
      for (; *p != 0; ++p) sum += *p;
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
  state.SetBytesProcessed(state.iterations() * Units() * 2);
}
BENCHMARK(BM_UnitLoopFloor);

}  // namespace
