// main.cpp - Pivotly, the display rotation toggle: each run turns the display the other way and
// ends with the result of the change (0 on success; a failure's negative code, modulo 256, after a
// line on standard error saying so; the platform's own line before it gives the reason, such as a
// registry file that could not be written). "Pivotly --help" says so and turns nothing.
#include <cstdio>
#include <cstring>

#include "ToggleDisplayOrientation.h"
#include "platform/display.h"

namespace {

constexpr char kHelp[] =
    "usage: Pivotly [--help]\n"
    "\n"
    "Turns the display: upright when it is turned, else by 270 degrees. The orientation is the\n"
    "registry value HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation \"Orientation\" (0 upright; 1, 2, 4 turned\n"
    "by 90, 180, 270 degrees) in registry.reg of the device root ($TESSEL7_ROOT, else ./device), which\n"
    "every program of that root shares: a tessel7-player running on it follows the turn.\n"
    "\n"
    "Exit code: 0 when the display turned, else the failure's negative code modulo 256 (255 when the\n"
    "display can't be turned: HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation \"Rotatable\" is 0).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "Pivotly: unknown argument %s\nusage: Pivotly [--help]\n", argv[1]);
    return 2;
  }
  const long result = pivotly::ToggleDisplayOrientation();
  if (result != platform::display::DISP_CHANGE_SUCCESSFUL)
    std::fprintf(stderr, "Pivotly: the display was not turned (%s)\n",
                 result == platform::display::DISP_CHANGE_FAILED ? "the orientation could not be changed or stored"
                                                                 : "the display refused the orientation");
  return static_cast<int>(result);
}
