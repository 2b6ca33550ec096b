// Loading a scene of 10,000 sprites from its XML file, against its floor in the same run:
// - BM_XmlLoadSprites: the movie's load of the file from a device root (the UTF-16 text read and
//   turned into UTF-8, its parse, and the scene with its 10,000 GLESSprite2D objects made, their
//   properties read and their names registered), in a process that has loaded the scene before.
//   The movie is destroyed outside the timing. It reports "bytesPerSprite": the memory the loaded
//   scene holds (what the heap's allocator counts in use, chunk headers included, once the load has
//   freed its file text and tree, and what the scene's arena holds for its objects), over the
//   sprites.
// - BM_RapidxmlSpriteStructsFloor: the same UTF-16 text, already in memory, turned into UTF-8 and
//   parsed with rapidxml, then one plain struct made per sprite holding the same property values
//   (the name and the texture path as UTF-16 text, the numbers parsed).
// - BM_XmlLoadSpritesCold and BM_RapidxmlSpriteStructsFloorCold: the same two, each as the first
//   and only load of a process of its own (sprite-load-once, built beside the benchmarks, started
//   for each iteration and timing its load itself; the floor's time includes reading the file),
//   the load a user waits for: the heap grows to the scene's size and its pages are touched for the
//   first time, and what the engine makes once is made.
// Goals: each load within 3x of its floor, and at most 6 KB (6,144 bytes) a sprite.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SpriteScene.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/engine/Lifecycle.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/SceneArena.h"

extern char** environ;

namespace {

using spritescene::kSprites;

// A device root holding the scene file. The warm pair's root loads it once here: the process's
// first load also pays for the heap growing to the scene's size and for what the engine sets up
// once per class, which the floor, repeated in the same heap, pays only in its first of many
// iterations.
struct Root {
  explicit Root(bool warm) {
    root.Write("sprites.t7", spritescene::FileBytes());
    if (!warm) return;
    tessel7Initialize();
    tessel7::Movie movie;
    movie.Load(u"\\sprites.t7", u"en-us", false);
  }
  t7test::TempDeviceRoot root;
};

void BM_XmlLoadSprites(benchmark::State& state) {
  static Root root(true);
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = mallinfo2().uordblks + tessel7::SceneArena::BytesInUse();
    auto* movie = new tessel7::Movie();
    state.ResumeTiming();
    const bool loaded = movie->Load(u"\\sprites.t7", u"en-us", false);
    state.PauseTiming();
    if (!loaded) {
      delete movie;
      state.SkipWithError("the scene did not load");
      break;
    }
    held += static_cast<double>(mallinfo2().uordblks + tessel7::SceneArena::BytesInUse() - before);
    delete movie;
    state.ResumeTiming();
  }
  state.counters["bytesPerSprite"] = held / static_cast<double>(state.iterations()) / kSprites;
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_XmlLoadSprites)->Unit(benchmark::kMillisecond);

void BM_RapidxmlSpriteStructsFloor(benchmark::State& state) {
  const std::string& bytes = spritescene::FileBytes();
  const std::u16string_view text(reinterpret_cast<const char16_t*>(bytes.data()) + 1, bytes.size() / 2 - 1);
  size_t made = 0;
  for (auto _ : state) {
    const std::vector<spritescene::PlainSprite> sprites = spritescene::PlainSprites(text);
    made = sprites.size();
    benchmark::DoNotOptimize(sprites.data());
  }
  if (made != kSprites) state.SkipWithError("the floor did not find every sprite");
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_RapidxmlSpriteStructsFloor)->Unit(benchmark::kMillisecond);

// Runs sprite-load-once with the arguments; its time of the load, or a negative number when it
// could not be started, failed or said nothing.
double LoadOnce(const char* side, const std::string& where) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(T7_SPRITE_LOAD_ONCE), const_cast<char*>(side),
                          const_cast<char*>(where.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string output;
  char buffer[64];
  for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
  close(pipeEnds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      output.empty()) {
    return -1;
  }
  return std::strtod(output.c_str(), nullptr);
}

void RunColdLoads(benchmark::State& state, const char* side) {
  static Root root(false);
  const std::string where = std::string(side) == "engine" ? root.root.HostFolder() : root.root.HostFolder() + "/sprites.t7";
  for (auto _ : state) {
    const double seconds = LoadOnce(side, where);
    if (seconds < 0) {
      state.SkipWithError("sprite-load-once did not load the scene");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_XmlLoadSpritesCold(benchmark::State& state) { RunColdLoads(state, "engine"); }
BENCHMARK(BM_XmlLoadSpritesCold)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RapidxmlSpriteStructsFloorCold(benchmark::State& state) { RunColdLoads(state, "floor"); }
BENCHMARK(BM_RapidxmlSpriteStructsFloorCold)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
