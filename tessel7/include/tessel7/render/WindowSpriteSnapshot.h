// WindowSpriteSnapshot.h - the process-wide snapshot of the screen that the transparent native
// windows of window sprites paint behind their content, and its per-frame refresh.
// The snapshot is a 16-bit 5-6-5 picture of the screen's size (the screen metrics), rows top-down.
// The graphics stage makes it anew when it starts and deletes it when it ends; once per drawn
// frame, after the scene is flushed and before the buffers are swapped, it asks for a refresh,
// which copies the frame into the snapshot while a transparent native window is shown. One lock
// guards the snapshot (and the list of shown transparent windows).
#pragma once

#include <vector>

#include "platform/egl.h"
#include "platform/thread.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

// A shown transparent native window that paints the snapshot behind its content (a window sprite's
// child window): told after each refresh while it is listed in WindowSpriteSnapshot::RefreshList.
class SnapshotViewer {
 public:
  virtual void SnapshotRefreshed() = 0;

 protected:
  ~SnapshotViewer() = default;
};

}  // namespace tessel7

class TESSEL7_API WindowSpriteSnapshot {
 public:
  // Deletes the snapshot when one exists and makes a black one of the screen's current size.
  static void Rebuild();
  // Deletes the snapshot; its size becomes 0.
  static void Delete();
  // The snapshot as a bitmap the frame can be copied into; no bits and a size of 0 when none exists.
  // Read and write it under Lock().
  static platform::egl::Bitmap565 Bitmap();
  static platform::CriticalSection& Lock();
  // The shown transparent native windows; read and change it under Lock().
  static std::vector<tessel7::SnapshotViewer*>& RefreshList();
};

// Copies the frame just drawn on the surface into the snapshot, at most once a second (by the tick
// count) and only while a transparent native window of a window sprite is shown, then asks those
// windows to paint again. A snapshot no longer of the screen's size is made anew first.
TESSEL7_API void RefreshWindowSpriteSnapshot(platform::egl::Display display, platform::egl::Surface surface);
