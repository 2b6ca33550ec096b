// WindowSpriteSnapshot.cpp - the screen snapshot of window sprites: its storage at the screen's
// size, its lock, and the refresh the stage asks for every frame.
#include "tessel7/render/WindowSpriteSnapshot.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tessel7/pictures/TexelRows.h"

namespace {

// The pixels come from calloc: a block of this size is fresh zeroed pages that take no memory until
// a frame is copied in, so a snapshot only painted from (black) or refreshed rarely costs little.
struct Free {
  void operator()(uint16_t* pixels) const { std::free(pixels); }
};
std::unique_ptr<uint16_t[], Free> g_pixels;
int32_t g_width = 0;
int32_t g_height = 0;
uint32_t g_lastRefresh = 0;

}  // namespace

void WindowSpriteSnapshot::Rebuild() {
  const int32_t width = platform::process::GetMetric(platform::process::kScreenWidth);
  const int32_t height = platform::process::GetMetric(platform::process::kScreenHeight);
  std::lock_guard<platform::CriticalSection> guard(Lock());
  const size_t units = size_t(width > 0 ? tessel7::WordAlignedPitch(width) : 0) * size_t(height > 0 ? height : 0);
  g_pixels.reset(units ? static_cast<uint16_t*>(std::calloc(units, sizeof(uint16_t))) : nullptr);
  g_width = g_pixels ? width : 0;
  g_height = g_pixels ? height : 0;
}

void WindowSpriteSnapshot::Delete() {
  std::lock_guard<platform::CriticalSection> guard(Lock());
  g_pixels.reset();
  g_width = g_height = 0;
}

platform::egl::Bitmap565 WindowSpriteSnapshot::Bitmap() {
  std::lock_guard<platform::CriticalSection> guard(Lock());
  platform::egl::Bitmap565 bitmap;
  if (!g_pixels) return bitmap;
  bitmap.bits = g_pixels.get();
  bitmap.width = g_width;
  bitmap.height = g_height;
  bitmap.stride = tessel7::WordAlignedPitch(g_width) * int32_t(sizeof(uint16_t));
  return bitmap;
}

platform::CriticalSection& WindowSpriteSnapshot::Lock() {
  static platform::CriticalSection lock;
  return lock;
}

std::vector<tessel7::SnapshotViewer*>& WindowSpriteSnapshot::RefreshList() {
  static std::vector<tessel7::SnapshotViewer*> list;
  return list;
}

void RefreshWindowSpriteSnapshot(platform::egl::Display display, platform::egl::Surface surface) {
  {
    std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
    if (!g_pixels || WindowSpriteSnapshot::RefreshList().empty()) return;
  }
  const uint32_t now = platform::TickCount();
  if (now - g_lastRefresh <= 1000) return;
  if (platform::process::GetMetric(platform::process::kScreenWidth) != g_width ||
      platform::process::GetMetric(platform::process::kScreenHeight) != g_height)
    WindowSpriteSnapshot::Rebuild();
  const platform::egl::Bitmap565 bitmap = WindowSpriteSnapshot::Bitmap();
  if (bitmap.bits) {
    std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
    platform::egl::CopyBuffers(display, surface, bitmap);
  }
  g_lastRefresh = now;
  std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
  for (tessel7::SnapshotViewer* viewer : WindowSpriteSnapshot::RefreshList()) viewer->SnapshotRefreshed();
}
