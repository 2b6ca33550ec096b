// sprite-load-once: the sprite scene's first load in a process of its own, the one a user waits
// for, timed here and written on standard output in seconds ("0.123456"), for the cold pair of
// bench/sprite_load_bench.cpp. Nothing has loaded a scene before it in the process: the heap has not
// grown to a scene's size, no page of it has been touched, nothing the engine makes once has been
// made.
//
// Usage: sprite-load-once engine DEVICE_ROOT  - the engine started, then a movie's load of
//                                               "\sprites.t7" from the root timed
//        sprite-load-once floor FILE          - the file read into memory and the floor's work on
//                                               its text (SpriteScene.h) timed
// Exits 0 when the load went through, else 1; 2 for wrong arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "SpriteScene.h"
#include "tessel7/engine/Lifecycle.h"
#include "tessel7/scene/Movie.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Engine(const char* root, double* seconds) {
  platform::files::SetDeviceRoot(root);
  tessel7Initialize();
  tessel7::Movie movie;
  const Clock::time_point start = Clock::now();
  const bool loaded = movie.Load(u"\\sprites.t7", u"en-us", false);
  *seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return loaded;
}

bool Floor(const char* file, double* seconds) {
  const Clock::time_point start = Clock::now();
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  if (bytes.size() < 2 || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  const std::u16string_view text(reinterpret_cast<const char16_t*>(bytes.data()) + 1, bytes.size() / 2 - 1);
  const size_t made = spritescene::PlainSprites(text).size();
  *seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return made == spritescene::kSprites;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "engine") != 0 && std::strcmp(argv[1], "floor") != 0)) {
    std::fprintf(stderr, "usage: sprite-load-once engine DEVICE_ROOT | floor FILE\n");
    return 2;
  }
  double seconds = 0;
  const bool done = std::strcmp(argv[1], "engine") == 0 ? Engine(argv[2], &seconds) : Floor(argv[2], &seconds);
  if (!done) return 1;
  std::printf("%.6f\n", seconds);
  return 0;
}
