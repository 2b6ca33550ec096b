// main.cpp - tessel7-player, the stand-in host shell.
// It plays the part of the phone's home-screen shell: sets up the device root, opens the window the
// scene is drawn into, and runs the message loop, one frame per turn, for the asked number of frames
// (or until the window closes). Usage:
//   tessel7-player [--root DIR] [--frames N] [--size WxH] [scene]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

struct Options {
  std::string root;
  std::string scene;
  long frames = 60;  // 0 runs until the window closes
  int width = 480;
  int height = 800;
};

void Usage() {
  std::fprintf(stderr, "usage: tessel7-player [--root DIR] [--frames N] [--size WxH] [scene]\n");
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--root" && hasValue) {
      options->root = argv[++i];
    } else if (arg == "--frames" && hasValue) {
      options->frames = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--size" && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &options->width, &options->height) != 2 || options->width <= 0 ||
          options->height <= 0)
        return false;
    } else if (arg == "--help" || arg == "-h") {
      return false;
    } else if (!arg.empty() && arg[0] != '-' && options->scene.empty()) {
      options->scene = arg;
    } else {
      return false;
    }
  }
  return options->frames >= 0;
}

constexpr uint32_t kFrameMessage = platform::window::msg::kUser + 1;
constexpr uint32_t kFrameIntervalMs = 33;

intptr_t PlayerProcedure(platform::window::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == platform::window::msg::kDestroy) {
    platform::window::PostQuit(0);
    return 0;
  }
  return platform::window::DefaultProcedure(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    Usage();
    return 2;
  }
  if (!options.root.empty()) platform::files::SetDeviceRoot(options.root);
  platform::process::SetScreenSize(options.width, options.height);

  namespace window = platform::window;
  if (!window::RegisterClass({u"tessel7PlayerWindow", PlayerProcedure, 0})) return 1;
  window::Handle main = window::Create(u"tessel7PlayerWindow", u"tessel7", window::kStyleVisible, 0, 0,
                                       options.width, options.height, nullptr, nullptr);
  if (!main) {
    platform::DebugOutput(u"tessel7-player: could not open the window\n");
    return 1;
  }

  // One frame per timer tick until the asked number of frames has run.
  window::SetTimer(main, 1, kFrameIntervalMs, nullptr);
  long frames = 0;
  window::Message message;
  while (window::Get(&message)) {
    if (message.message == window::msg::kTimer && message.window == main) {
      window::Post(main, kFrameMessage, 0, 0);
      continue;
    }
    if (message.message == kFrameMessage && ++frames == options.frames) {
      window::Destroy(main);
      continue;
    }
    window::Dispatch(message);
  }
  std::printf("tessel7-player: %ld frames\n", frames);
  return 0;
}
