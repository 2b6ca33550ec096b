// ScriptFuzzer.cpp - script_fuzzer: plays the fuzz scene and drives the engine's script module with
// generated statements, stepping frames, input and idle time between them, to find what a script
// can do to crash the engine. Script errors are the script's own and expected; a crash, a sanitizer
// report or a statement that does not end is a fault of the engine.
//
//   script_fuzzer [--seed N] [--first N] [--cases N | --seconds S] [--steps N] [--shapes PERCENT]
//                 [--log FILE]
//   script_fuzzer --replay FILE
//
// Each case loads the scene afresh, runs the prologue (the helpers, the scene's objects in the pool,
// a list of each kind set up) and then --steps statements and directives made from the seed and the
// case's number, and ends (EndCase): the movie goes (its script state closes, collecting what the
// script held), then what the script disowned and nothing took is deleted, so that a leak is the
// engine's. Under the leak sanitizer every case ends with a leak check, so a leak names its case;
// --first N starts at case N of the seed, to run that case alone.
// Every line is written to the log before it runs, so after a failure the log holds the failing
// case up to the line that failed; --replay runs such a log again, line by line, in a new scene,
// printing each script error as it comes.
// One case in four plays under a memory ceiling just above what the scene holds after its prologue
// (the directive --@ceiling ROOM, in the log), so that the ceiling's refusals are fuzzed too; the
// case's end puts the default back.
// Without --cases or --seconds one case runs. --shapes is the percent of statements made in the
// shapes of lifetime faults (StatementMaker.h).
#include <lua.hpp>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DisownedObjects.h"
#include "FuzzScene.h"
#include "luart/limits.h"
#include "platform/edit.h"
#include "platform/window.h"
#include "StatementMaker.h"
#include "support/ScenePlayer.h"
#include "tessel7/engine/Lifecycle.h"

// The sanitizers' common hook, called before they end the process on a report (any of them).
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
// The leak sanitizer's check on demand: nonzero when it found (and reported) a leak.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

using scriptfuzz::StatementMaker;

// How long one line may run before the fuzzer takes it for a hang.
constexpr unsigned kLineSeconds = 120;
// The room above what the scene holds after its prologue that a case under a ceiling has.
constexpr int kCeilingRoom = 1 << 20;

struct Options {
  uint64_t seed = 1;
  long first = 0;
  long cases = 0;
  double seconds = 0;
  int steps = 300;
  int shapes = StatementMaker::kShapes;
  std::string log = "script_fuzzer.log";
  std::string replay;
};

// What a failure prints: made before it can happen, written with one system call.
char g_failure[512] = "script_fuzzer: failed\n";

void PrintFailure() { (void)!write(2, g_failure, std::strlen(g_failure)); }

void OnSignal(int signal) {
  PrintFailure();
  if (signal == SIGALRM) {
    const char hang[] = "script_fuzzer: the line did not end\n";
    (void)!write(2, hang, sizeof hang - 1);
  }
  ::signal(signal == SIGALRM ? SIGABRT : signal, SIG_DFL);
  raise(signal == SIGALRM ? SIGABRT : signal);
}

void WatchFailures() {
  if (__sanitizer_set_death_callback) {
    __sanitizer_set_death_callback(PrintFailure);
  } else {
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal, OnSignal);
  }
  ::signal(SIGALRM, OnSignal);
}

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return false;
    ++i;
    if (option == "--seed")
      options.seed = std::strtoull(value, nullptr, 10);
    else if (option == "--first")
      options.first = std::strtol(value, nullptr, 10);
    else if (option == "--cases")
      options.cases = std::strtol(value, nullptr, 10);
    else if (option == "--seconds")
      options.seconds = std::strtod(value, nullptr);
    else if (option == "--steps")
      options.steps = std::atoi(value);
    else if (option == "--shapes")
      options.shapes = std::atoi(value);
    else if (option == "--log")
      options.log = value;
    else if (option == "--replay")
      options.replay = value;
    else
      return false;
  }
  return true;
}

class Fuzzer {
 public:
  // A fuzzer that prints its statements' script errors as they come (a replay's) or only counts them.
  Fuzzer(t7test::ScenePlayer& player, bool printErrors) : m_player(player), m_printErrors(printErrors) {}

  bool Load() {
    if (m_player.Load(scriptfuzz::FuzzScene(m_player.Root()))) {
      m_disowned.Watch(m_player.L());
      return true;
    }
    std::fprintf(stderr, "script_fuzzer: the scene did not load\n");
    return false;
  }

  // The end of a case, one place for all that goes with it: the movie and its script state, then
  // what the script disowned and nothing took.
  void EndCase() {
    luart::SetMemoryLimit(luart::kDefaultMemoryLimit);
    m_player.Unload();
    m_disowned.Free();
  }

  // Runs one line: a directive of the driver, a comment, or a statement.
  void Line(const std::string& line) {
    alarm(kLineSeconds);
    std::istringstream words(line);
    std::string word;
    words >> word;
    int a = 0, b = 0, c = 0, d = 0;
    if (word == "--@frames") {
      words >> a;
      m_player.Frames(a);
    } else if (word == "--@idle") {
      words >> a;
      m_player.Frames(1, static_cast<uint32_t>(a));
    } else if (word == "--@tap") {
      words >> a >> b;
      m_player.Pointer(513, a, b);
      m_player.Pointer(514, a, b);
    } else if (word == "--@drag") {
      words >> a >> b >> c >> d;
      m_player.Pointer(513, a, b);
      for (int i = 1; i <= 4; ++i) {
        m_player.Frames(1, 20);
        m_player.Pointer(512, a + (c - a) * i / 4, b + (d - b) * i / 4);
      }
      m_player.Pointer(514, c, d);
    } else if (word == "--@key") {
      words >> a;
      m_player.Key(static_cast<uint32_t>(a));
    } else if (word == "--@ceiling") {
      words >> a;
      luart::SetMemoryLimit(luart::MemoryInUse() + static_cast<size_t>(a));
    } else if (word == "--@type") {
      std::string text;
      words >> text;
      Type(text);
    } else if (line.rfind("--", 0) != 0) {
      ++m_statements;
      const std::string error = m_player.Run(line);
      if (!error.empty()) ++m_errors[error.substr(0, 60)];
      if (error.find("not enough memory") != std::string::npos) m_refused = true;
      if (!error.empty() && m_printErrors) std::fprintf(stderr, "script_fuzzer: %s\n  -> %s\n", line.c_str(), error.c_str());
    }
    alarm(0);
  }

  long Statements() const { return m_statements; }
  // Whether a statement was refused for memory since the last ask (the ceiling's or the process's).
  bool Refused() { return std::exchange(m_refused, false); }
  long Errors() const {
    long errors = 0;
    for (const auto& entry : m_errors) errors += entry.second;
    return errors;
  }
  // The script errors seen most often, as a line each.
  void PrintErrors(int most) const {
    std::multimap<long, std::string, std::greater<long>> byCount;
    for (const auto& [text, count] : m_errors) byCount.emplace(count, text);
    for (const auto& [count, text] : byCount) {
      if (most-- == 0) break;
      std::printf("  %8ld  %s\n", count, text.c_str());
    }
  }

 private:
  // Types the text into every edit box of the movie's window, as the keyboard would: one character
  // message each, to the box's own window (hidden or shown), so its handlers run mid-typing.
  void Type(const std::string& text) {
    std::vector<platform::window::Handle> boxes;
    std::vector<platform::window::Handle> windows = platform::window::Children(m_player.Window());
    while (!windows.empty()) {
      const platform::window::Handle window = windows.back();
      windows.pop_back();
      if (platform::window::ClassName(window) == platform::edit::kClassName) boxes.push_back(window);
      for (platform::window::Handle child : platform::window::Children(window)) windows.push_back(child);
    }
    for (char c : text)
      for (platform::window::Handle box : boxes)
        // A handler may have destroyed the box (or all of them) at the character before.
        if (platform::window::IsWindow(box))
          platform::window::Send(box, platform::window::msg::kChar, static_cast<unsigned char>(c), 0);
  }

  t7test::ScenePlayer& m_player;
  const bool m_printErrors;
  scriptfuzz::DisownedObjects m_disowned;
  long m_statements = 0;
  bool m_refused = false;
  std::map<std::string, long> m_errors;
};

int Replay(const Options& options) {
  std::ifstream file(options.replay);
  if (!file) {
    std::fprintf(stderr, "script_fuzzer: cannot read %s\n", options.replay.c_str());
    return 2;
  }
  std::snprintf(g_failure, sizeof g_failure, "script_fuzzer: the replay of %s failed\n", options.replay.c_str());
  t7test::ScenePlayer player;
  Fuzzer fuzzer(player, true);
  if (!fuzzer.Load()) return 1;
  for (std::string line; std::getline(file, line);) fuzzer.Line(line);
  fuzzer.EndCase();
  std::printf("script_fuzzer: replayed %ld statements of %s\n", fuzzer.Statements(), options.replay.c_str());
  return 0;
}

int Fuzz(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  const long cases = options.cases > 0 ? options.cases : options.seconds > 0 ? -1 : 1;
  // First, so that a run that never ends its report can still be replayed.
  std::printf("script_fuzzer: seed %llu\n", static_cast<unsigned long long>(options.seed));
  std::fflush(stdout);
  t7test::ScenePlayer player;
  Fuzzer fuzzer(player, false);
  long done = 0, ceilingCases = 0, refusedCases = 0;
  for (; cases < 0 ? elapsed() < options.seconds : done < cases; ++done) {
    const long number = options.first + done;
    std::snprintf(g_failure, sizeof g_failure,
                  "script_fuzzer: case %ld of seed %llu failed; its lines up to the failing one are in %s "
                  "(replay: script_fuzzer --replay %s)\n",
                  number, static_cast<unsigned long long>(options.seed), options.log.c_str(), options.log.c_str());
    if (!fuzzer.Load()) return 1;
    StatementMaker maker(player.L(), options.seed * 1000003u + static_cast<uint64_t>(number), options.shapes);
    std::ofstream log(options.log, std::ios::trunc);
    log << "-- script_fuzzer --seed " << options.seed << ", case " << number << "\n";
    const auto run = [&](const std::string& line) {
      log << line << std::endl;  // on disk before it runs
      fuzzer.Line(line);
    };
    for (const std::string& line : maker.Prologue()) run(line);
    const bool ceiling = number % 4 == 3;
    if (ceiling) run("--@ceiling " + std::to_string(kCeilingRoom));
    fuzzer.Refused();
    for (int step = 0; step < options.steps; ++step) run(maker.Next(player.L()));
    fuzzer.EndCase();
    ceilingCases += ceiling;
    refusedCases += fuzzer.Refused() && ceiling;
    if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check()) {
      const unsigned long long seed = options.seed;
      std::fprintf(stderr,
                   "script_fuzzer: case %ld of seed %llu leaked (run it alone: script_fuzzer --seed %llu --first %ld "
                   "--cases 1)\n",
                   number, seed, seed, number);
      return 1;
    }
  }
  // A report from here on (the leak check at exit) belongs to no one case.
  std::snprintf(g_failure, sizeof g_failure,
                "script_fuzzer: seed %llu failed at exit, after its %ld cases (a leak of one of them)\n",
                static_cast<unsigned long long>(options.seed), done);
  std::printf("script_fuzzer: seed %llu, %ld cases, %ld statements (%ld script errors) in %.1f s; the script "
              "errors seen most:\n",
              static_cast<unsigned long long>(options.seed), done, fuzzer.Statements(), fuzzer.Errors(), elapsed());
  fuzzer.PrintErrors(12);
  std::printf("script_fuzzer: %ld of the %ld cases under a ceiling saw a refusal for memory\n", refusedCases,
              ceilingCases);
  std::fflush(stdout);  // the leak check at exit ends the process without flushing
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: script_fuzzer [--seed N] [--first N] [--cases N | --seconds S] [--steps N] [--shapes PERCENT] [--log FILE]\n"
                 "       script_fuzzer --replay FILE\n");
    return 2;
  }
  WatchFailures();
  tessel7Initialize();
  const int result = options.replay.empty() ? Fuzz(options) : Replay(options);
  tessel7Deinitialize();
  return result;
}
