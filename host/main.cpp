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
#include "Player.h"
#include "platform/debug.h"
#include "tessel7/ProblemTally.h"

namespace {

// The debug output written before main (the engine library says so as it loads); main prints it
// for a run that is not quiet, and drops it for a quiet one, for --help and for a command line it
// does not understand.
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
void ReportProblems(bool quiet) {
  const std::string problems = ProblemTally::Summary();
  if (problems.empty()) return;
  std::fprintf(stderr, "tessel7-player: what went wrong: %s%s\n", problems.c_str(),
               quiet ? " (without --quiet the trace says more)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  player::Options options;
  std::string error;
  const char* display = std::getenv("DISPLAY");
  const bool parsed = player::ParseOptions(argc, argv, display && *display, &options, &error);
  // Quiet leaves out every line of the engine and the platform; the player's own stay. The help and
  // a command line refused are the player's own lines alone.
  if (!parsed || options.quiet || options.help) {
    platform::SetDebugSink([](std::u16string_view) {});
  } else {
    platform::SetDebugSink({});
    platform::DebugOutput(EarlyOutput());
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
  player::Player player(options);
  if (!player.Start()) {
    ReportProblems(options.quiet);
    return 1;
  }
  const bool ok = player.Run();
  std::printf("tessel7-player: %ld frames\n", player.FramesDrawn());
  ReportProblems(options.quiet);
  if (options.windowed && std::getenv("TESSEL7_PLAYER_HOLD")) {
    std::fflush(stdout);
    player.HoldUntilClosed();
  }
  return ok ? 0 : 1;
}
