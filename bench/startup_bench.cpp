// Start-up as a user meets it: a program run as a process until it has shown its first frame, each
// run several times, against its floors in the same run:
// - BM_PlayerStartToFirstFrame: tessel7-player playing the Hello sample headless for one frame
//   (the libraries loaded at start, the engine, the scene with its script, pictures and text, EGL
//   and the frame), from a device root of its own holding a copy of the sample.
// - BM_HelloGlStartToFirstFrame: hello-gl-frame, which draws the same frame straight with GL and
//   nothing of the engine: the player's EGL setup, the sample's pictures decoded with libpng, its
//   texts rendered with FreeType from the faces fontconfig gives, every object drawn with the GL
//   state the engine draws it with. Mesa's software GL compiles code for each new combination of
//   state a frame draws with, and that, the decoding and the fonts are work any program showing this
//   frame does: the goals are against this floor.
// - BM_BareEglStartToFirstFrame: bare-egl-frame, a program that only opens Mesa's EGL on a pbuffer
//   of the same size, clears and swaps once: the least a GL program costs, reported beside the
//   others without a goal.
// The time runs from the spawn to the first line the program writes once its frame is drawn (its
// standard output is a terminal, so the line comes as it is written): the player's count of frames
// at the end of its run, the floors' line after their swap. Each reports "peakRssKiB", the largest
// resident size of the process over its whole run, as the kernel counts it. Goals: the player within
// 1.5x of hello-gl-frame's time, and its peak within 15 MB of hello-gl-frame's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

// Runs the program to its end with its standard output on a terminal of its own; false when it
// could not be started, wrote no line or did not end with 0. `seconds` is the time from the spawn to
// its first line, `peakKiB` its peak resident size.
bool RunToEnd(const std::vector<std::string>& arguments, double* seconds, long* peakKiB) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return false;
  const std::string output = ptsname(terminal);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    close(terminal);
    return false;
  }
  bool line = false;
  char buffer[256];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {  // until the child closes it
    if (!line && std::memchr(buffer, '\n', size_t(n))) {
      line = true;
      *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  close(terminal);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return false;
  *peakKiB = usage.ru_maxrss;
  return line && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunEachIteration(benchmark::State& state, const std::vector<std::string>& arguments) {
  double peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    long peakKiB = 0;
    if (!RunToEnd(arguments, &seconds, &peakKiB)) {
      state.SkipWithError((arguments[0] + " did not draw its frame and end").c_str());
      return;
    }
    state.SetIterationTime(seconds);
    peak += static_cast<double>(peakKiB);
  }
  state.counters["peakRssKiB"] = peak / static_cast<double>(state.iterations());
}

void BM_PlayerStartToFirstFrame(benchmark::State& state) {
  RunEachIteration(state, {T7_PLAYER, "--root", Root().folder.string(), "--headless", "--frames", "1", "--quiet",
                           "/Samples/Hello/hello.t7"});
}
BENCHMARK(BM_PlayerStartToFirstFrame)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_HelloGlStartToFirstFrame(benchmark::State& state) {
  RunEachIteration(state, {T7_HELLO_GL_FRAME, (Root().folder / "Samples" / "Hello").string()});
}
BENCHMARK(BM_HelloGlStartToFirstFrame)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BareEglStartToFirstFrame(benchmark::State& state) { RunEachIteration(state, {T7_BARE_EGL_FRAME}); }
BENCHMARK(BM_BareEglStartToFirstFrame)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
