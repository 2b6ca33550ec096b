// main.cpp - tessel7-player, the stand-in host shell.
// It plays the part of the phone's home-screen shell: reads its command line (see Options.h),
// starts the engine on a window, runs the message loop for the frames or seconds asked for, writes
// the screenshots asked for, and shuts down.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Options.h"
#include "Player.h"

int main(int argc, char** argv) {
  player::Options options;
  std::string error;
  const char* display = std::getenv("DISPLAY");
  if (!player::ParseOptions(argc, argv, display && *display, &options, &error)) {
    std::fprintf(stderr, "tessel7-player: %s\n%s(--help lists the options, the exit codes and the registry values)\n",
                 error.c_str(), player::kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(player::Help().c_str(), stdout);
    return 0;
  }
  player::Player player(options);
  if (!player.Start()) return 1;
  const bool ok = player.Run();
  std::printf("tessel7-player: %ld frames\n", player.FramesDrawn());
  return ok ? 0 : 1;
}
