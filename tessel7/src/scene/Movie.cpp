// Movie.cpp - the movie's process-wide statics and its texture-deletion queue.
#include "tessel7/Movie.h"

#include <GLES/gl.h>

// The queue and its lock are made before, and destroyed after, every ordinary static of the
// library: a texture released by another static's destructor at unload still finds them.
std::atomic<uint32_t> Movie::g_dwThreadId{0};
std::mutex Movie::g_csLocker __attribute__((init_priority(200)));
std::vector<uint32_t> Movie::g_FreeTexture __attribute__((init_priority(200)));

void Movie::DeleteTexture(uint32_t name) {
  std::lock_guard<std::mutex> lock(g_csLocker);
  g_FreeTexture.push_back(name);
}

size_t Movie::DeleteQueuedTextures(size_t maxCount) {
  std::lock_guard<std::mutex> lock(g_csLocker);
  size_t deleted = 0;
  while (deleted < maxCount && !g_FreeTexture.empty()) {
    GLuint name = g_FreeTexture.back();
    g_FreeTexture.pop_back();
    glDeleteTextures(1, &name);
    ++deleted;
  }
  return deleted;
}
