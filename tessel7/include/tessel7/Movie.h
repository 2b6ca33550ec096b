// Movie.h - the movie's process-wide statics: the UI thread's id and the queue through which any
// thread hands GL texture names to the UI thread for deletion. GL names belong to the thread that
// owns the context, so a texture released on a decoding or caching thread is queued here and
// deleted by the frame loop (a bounded number per step).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tessel7/Export.h"

class TESSEL7_API Movie {
 public:
  // Names deleted per frame step; the movie's destruction deletes twice as many.
  static constexpr size_t kTextureDeletesPerStep = 100;

  // The UI thread's id (platform::CurrentThreadId); 0 until the first movie is built.
  static std::atomic<uint32_t> g_dwThreadId;
  // Guards g_FreeTexture; held only while names are appended or taken.
  static std::mutex g_csLocker;
  // GL texture names waiting for deletion on the UI thread; taken from the back.
  static std::vector<uint32_t> g_FreeTexture;

  // Queues a GL texture name for deletion. Any thread.
  static void DeleteTexture(uint32_t name);
  // Deletes up to `maxCount` queued names, newest first, one glDeleteTextures call each, and
  // returns how many. UI thread, with the GL context current.
  static size_t DeleteQueuedTextures(size_t maxCount = kTextureDeletesPerStep);
};
