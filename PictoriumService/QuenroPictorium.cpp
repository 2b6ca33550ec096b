// QuenroPictorium.cpp - the album object's panel test.
#include "QuenroPictorium.h"

#include <atomic>

#include "platform/process.h"

namespace {

// -1 until the metrics have been read, then 0 or 1.
std::atomic<int> g_panelHvga{-1};

}  // namespace

bool QuenroPictorium::IsPanelHVGA() {
  int kept = g_panelHvga.load(std::memory_order_acquire);
  if (kept < 0) {
    const int width = platform::process::GetMetric(platform::process::kScreenWidth);
    const int height = platform::process::GetMetric(platform::process::kScreenHeight);
    const int answer = (width == 320 && height == 480) || (width == 480 && height == 320) ? 1 : 0;
    // A second thread racing the first read keeps whichever answer was stored first.
    g_panelHvga.compare_exchange_strong(kept, answer, std::memory_order_acq_rel);
    kept = g_panelHvga.load(std::memory_order_acquire);
  }
  return kept == 1;
}

void QuenroPictorium::ForgetPanelForTest() { g_panelHvga.store(-1, std::memory_order_release); }
