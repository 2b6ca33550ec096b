// main.cpp - tessel7-player, the stand-in host shell.
// It plays the part of the phone's home-screen shell: reads its command line (see Options.h),
// starts the engine on a window, runs the message loop for the frames or seconds asked for, writes
// the screenshots asked for, and shuts down.
// With TESSEL7_PLAYER_HOLD set in the environment, a run in a window keeps its last frame shown,
// without drawing more, until the window is closed: a test reads the window back through X then.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Options.h"
#include "platform/debug.h"
#include "Player.h"
#include "tessel7/foundation/ProblemTally.h"

namespace {

// The debug output written before main (the engine library says so as it loads); main prints it
// for a verbose run and drops it otherwise.
std::u16string& EarlyOutput() {
  static std::u16string text;
  return text;
}

// An initialiser of the program itself, which runs before any library's: from here on the debug
// output is held back until main has read the command line.
void HoldEarlyOutput(int, char**, char**) {
  platform::SetDebugSink([](std::u16string_view text) { EarlyOutput() += text; });
}
__attribute__((section(".preinit_array"), used)) void (*const g_holdEarlyOutput)(int, char**, char**) = HoldEarlyOutput;

// The run's summary line, when anything went wrong in its scene; quiet or not.
void ReportProblems(bool verbose) {
  const std::string problems = ProblemTally::Summary();
  if (problems.empty()) return;
  std::fprintf(stderr, "tessel7-player: what went wrong: %s%s\n", problems.c_str(),
               verbose ? "" : " (--verbose shows the engine's trace, which says more)");
}

// Plays the run the options ask for and returns its exit code. The player has shut down when it
// returns, so that what the end of the run notes (an edit box that never could take text, noted as
// it unloads) is in the summary.
int Play(const player::Options& options) {
  player::Player player(options);
  if (!player.Start()) return 1;
  const bool ok = player.Run();
  std::printf("tessel7-player: %ld frames\n", player.FramesDrawn());
  if (options.windowed && std::getenv("TESSEL7_PLAYER_HOLD")) {
    std::fflush(stdout);
    player.HoldUntilClosed();
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  player::Options options;
  std::string error;
  const char* display = std::getenv("DISPLAY");
  const bool parsed = player::ParseOptions(argc, argv, display && *display, &options, &error);
  // The platform's debug output is for debugging the engine: only a verbose run shows it. (Of the
  // engine's trace, the player shows the scripts' lines unless quiet, and the rest when verbose.)
  if (parsed && options.verbose && !options.help) {
    platform::SetDebugSink({});
    platform::DebugOutput(EarlyOutput());
  } else {
    platform::SetDebugSink([](std::u16string_view) {});
  }
  if (!parsed) {
    std::fprintf(stderr, "tessel7-player: %s\n%s(--help lists the options, the exit codes and the registry values)\n",
                 error.c_str(), player::kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(player::Help().c_str(), stdout);
    return 0;
  }
  if (options.windowed && !(display && *display))
    std::fprintf(stderr, "tessel7-player: --window without a display (DISPLAY is not set): the frames are drawn "
                         "off-screen, as with --headless\n");
  const int code = Play(options);
  ReportProblems(options.verbose);
  return code;
}
