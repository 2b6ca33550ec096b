// main.cpp - Pivotly, the display rotation toggle: each run turns the display the other way, says
// what it turned it to, and ends with the result of the change (0 on success; a failure's negative
// code, modulo 256, after a line on standard error saying so; the platform's own line before it
// gives the reason, such as a registry file that could not be written). A device root that is not a
// folder turns nothing and ends with 3. "Pivotly --help" says all this and turns nothing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "ToggleDisplayOrientation.h"
#include "platform/deviceroot.h"
#include "platform/display.h"

namespace {

constexpr char kUsage[] = "usage: Pivotly [--root DIR] [--help]\n";

constexpr char kHelp[] =
    "usage: Pivotly [--root DIR] [--help]\n"
    "\n"
    "Turns the display: upright when it is turned, else by 270 degrees, and says which. The orientation\n"
    "is the registry value HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation \"Orientation\" (0 upright; 1, 2, 4\n"
    "turned by 90, 180, 270 degrees) in registry.reg of the device root, which every program of that\n"
    "root shares: a tessel7-player running on it follows the turn.\n"
    "\n"
    "  --root DIR  the device root, the host folder that \"\\\" maps to (else $TESSEL7_ROOT, else\n"
    "              ./device), as the player's\n"
    "  -h, --help  print this and turn nothing\n"
    "\n"
    "Exit code: 0 when the display turned; 2 for a command line it did not understand; 3 when the\n"
    "device root is not a folder (nothing is turned); else the failure's negative code modulo 256\n"
    "(255 when the display can't be turned, HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation \"Rotatable\"\n"
    "being 0, or the orientation could not be stored).\n";

constexpr int kBadCommandLine = 2;
constexpr int kNoDeviceRoot = 3;

}  // namespace

int main(int argc, char** argv) {
  std::string rootOption;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--root" && i + 1 < argc) {
      rootOption = argv[++i];
      continue;
    }
    std::fprintf(stderr, "Pivotly: %s %s\n%s", arg == "--root" ? "a value is missing after" : "unknown argument",
                 arg.c_str(), kUsage);
    return kBadCommandLine;
  }
  const platform::deviceroot::Choice root = platform::deviceroot::Use(rootOption);
  std::error_code error;
  if (!std::filesystem::is_directory(root.folder, error)) {
    using Origin = platform::deviceroot::Origin;
    std::fprintf(stderr, "Pivotly: the device root %s (%s) is not a folder: nothing was turned; give the device's "
                 "folder with --root\n", root.folder.c_str(),
                 root.origin == Origin::kOption        ? "--root"
                 : root.origin == Origin::kEnvironment ? "$TESSEL7_ROOT"
                                                       : "the default");
    return kNoDeviceRoot;
  }
  const long result = pivotly::ToggleDisplayOrientation();
  if (result != platform::display::DISP_CHANGE_SUCCESSFUL) {
    std::fprintf(stderr, "Pivotly: the display was not turned (%s)\n",
                 result == platform::display::DISP_CHANGE_FAILED ? "the orientation could not be changed or stored"
                                                                 : "the display refused the orientation");
    return static_cast<int>(result);
  }
  std::printf("Pivotly: the display is now %s\n", platform::display::CurrentOrientation() == platform::display::DMDO_0
                                                       ? "upright"
                                                       : "turned by 270 degrees");
  return 0;
}
