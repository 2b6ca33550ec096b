// WindowSpriteSnapshot.cpp - the screen snapshot of window sprites: its storage at the screen's
// size, its lock, and the refresh the stage asks for every frame.
#include "tessel7/WindowSpriteSnapshot.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/process.h"

namespace {

std::vector<uint16_t> g_pixels;
int32_t g_width = 0;
int32_t g_height = 0;

}  // namespace

void WindowSpriteSnapshot::Rebuild() {
  const int32_t width = platform::process::GetMetric(platform::process::kScreenWidth);
  const int32_t height = platform::process::GetMetric(platform::process::kScreenHeight);
  std::lock_guard<platform::CriticalSection> guard(Lock());
  g_pixels.assign(size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0), 0);
  g_width = g_pixels.empty() ? 0 : width;
  g_height = g_pixels.empty() ? 0 : height;
}

void WindowSpriteSnapshot::Delete() {
  std::lock_guard<platform::CriticalSection> guard(Lock());
  std::vector<uint16_t>().swap(g_pixels);
  g_width = g_height = 0;
}

platform::egl::Bitmap565 WindowSpriteSnapshot::Bitmap() {
  std::lock_guard<platform::CriticalSection> guard(Lock());
  platform::egl::Bitmap565 bitmap;
  if (g_pixels.empty()) return bitmap;
  bitmap.bits = g_pixels.data();
  bitmap.width = g_width;
  bitmap.height = g_height;
  bitmap.stride = g_width * int32_t(sizeof(uint16_t));
  return bitmap;
}

platform::CriticalSection& WindowSpriteSnapshot::Lock() {
  static platform::CriticalSection lock;
  return lock;
}

// The list of shown transparent native windows comes with the window sprites; until one is shown
// there is nothing to refresh.
void RefreshWindowSpriteSnapshot(platform::egl::Display, platform::egl::Surface) {}
