// main.cpp - Battery, the battery logger: shows the battery's readings on a full-screen panel,
// refreshed on a timer, and logs them to "\My Documents" on request. One instance at a time: a
// second one brings the first to the front and ends.
//   Battery                    runs until the panel is closed; on a desktop (DISPLAY set) the panel
//                              shows in an X window, whose pointer and keys work its soft keys
//   Battery --screenshot FILE  opens the panel, refreshes it once, writes its picture to FILE as
//                              PNG and ends (1 when it could not)
//   Battery --help             says all this and ends
//   --root DIR                 the device root (else $TESSEL7_ROOT, else ./device)
#include <cstdio>
#include <string>

#include "LoggerMain.h"
#include "LoggerState.h"
#include "PanelDialog.h"
#include "PanelPicture.h"
#include "platform/deviceroot.h"

namespace {

constexpr char kUsage[] = "usage: Battery [--root DIR] [--screenshot FILE | --help]\n";

constexpr char kHelp[] =
    "usage: Battery [--root DIR] [--screenshot FILE | --help]\n"
    "\n"
    "The battery logger: a full-screen panel of the battery's readings (the \"BAT1:\" driver and the\n"
    "power status: the host's battery, else the one simulated under HKEY_LOCAL_MACHINE\n"
    "Drivers\\Battery\\Simulated in registry.reg of the device root),\n"
    "refreshed on a timer and, on request, logged to \"\\My Documents\\PowerLog_<date and time>.txt\".\n"
    "One runs at a time: a second one brings the first to the front and ends.\n"
    "\n"
    "On a desktop (DISPLAY set) the panel shows in an X window: a click on the left or right half of its\n"
    "bar, or F1 and F2, press the soft keys \"Quit\" and \"Log\" (a menu of the intervals, Start and Stop:\n"
    "click an item, or the arrow keys and Enter); Escape closes the menu, else it is the Back key, which\n"
    "closes the panel. Without a display it runs unseen.\n"
    "\n"
    "  --root DIR         the device root, the host folder that \"\\\" maps to (else $TESSEL7_ROOT,\n"
    "                     else ./device), as the player's\n"
    "  --screenshot FILE  open the panel, refresh it once, write its picture to FILE as PNG and end\n"
    "  -h, --help         print this and end\n"
    "\n"
    "Exit code: 0 when the panel was closed (or another logger was running) or the picture was\n"
    "written; 1 when the picture could not be written; 2 for a command line it did not understand.\n";

int Screenshot(const std::string& file) {
  std::string error = "another instance is running";
  bool written = false;
  if (battery::OpenLogger(1)) {
    battery::RefreshPanel(battery::State().panel);
    written = battery::WritePanelPicture(battery::State().panel, file, &error);
  }
  battery::CloseLogger();
  if (!written) std::fprintf(stderr, "Battery: %s\n", error.c_str());
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, screenshot;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    const bool takesValue = arg == "--root" || arg == "--screenshot";
    if (takesValue && i + 1 < argc) {
      (arg == "--root" ? root : screenshot) = argv[++i];
      continue;
    }
    std::fprintf(stderr, "Battery: %s %s\n%s", takesValue ? "a value is missing after" : "unknown argument",
                 arg.c_str(), kUsage);
    return 2;
  }
  platform::deviceroot::Use(root);
  if (!screenshot.empty()) return Screenshot(screenshot);
  return battery::LoggerMain(1);
}
