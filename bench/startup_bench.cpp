// Start-up as a user meets it: a program run as a process until it has shown its first frame and
// ended, each run several times, against its floor in the same run:
// - BM_PlayerStartToFirstFrame: tessel7-player playing the Hello sample headless for one frame
//   (the libraries loaded at start, the engine, the scene with its script, pictures and text, EGL,
//   the frame, and the shutdown), from a device root of its own holding a copy of the sample.
// - BM_BareEglStartToFirstFrame: bare-egl-frame, a program that only opens Mesa's EGL on a pbuffer
//   of the same size, clears and swaps once, and ends.
// Both report "peakRssKiB", the largest resident size of the process (its own peak, as the kernel
// counts it). Goals: the player within 1.5x of the floor's time, and its peak within 15 MB of the
// floor's. Timed by the wall clock, from the spawn to the end of the process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A device root of its own holding the Hello sample, removed at the end of the run.
struct HelloRoot {
  HelloRoot() {
    std::string name = (fs::temp_directory_path() / "t7-bench-start-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    folder = name;
    fs::create_directories(folder / "Samples" / "Hello");
    fs::copy(T7_SAMPLES_DEVICE "/Samples/Hello", folder / "Samples" / "Hello", fs::copy_options::recursive);
  }
  ~HelloRoot() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

const HelloRoot& Root() {
  static const HelloRoot root;
  return root;
}

// Runs the program to its end with its output thrown away; false when it could not be started or
// did not end with 0. `peakKiB` is its peak resident size.
bool RunToEnd(const std::vector<std::string>& arguments, long* peakKiB) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int descriptor : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return false;
  *peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunEachIteration(benchmark::State& state, const std::vector<std::string>& arguments) {
  double peak = 0;
  for (auto _ : state) {
    long peakKiB = 0;
    if (!RunToEnd(arguments, &peakKiB)) {
      state.SkipWithError((arguments[0] + " did not run to its end").c_str());
      return;
    }
    peak += static_cast<double>(peakKiB);
  }
  state.counters["peakRssKiB"] = peak / static_cast<double>(state.iterations());
}

void BM_PlayerStartToFirstFrame(benchmark::State& state) {
  RunEachIteration(state, {T7_PLAYER, "--root", Root().folder.string(), "--headless", "--frames", "1", "--quiet",
                           "/Samples/Hello/hello.t7"});
}
BENCHMARK(BM_PlayerStartToFirstFrame)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareEglStartToFirstFrame(benchmark::State& state) { RunEachIteration(state, {T7_BARE_EGL_FRAME}); }
BENCHMARK(BM_BareEglStartToFirstFrame)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
