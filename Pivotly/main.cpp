// main.cpp - Pivotly, the display rotation toggle: each run turns the display the other way and
// ends with the result of the change (0 on success; a failure's negative code, modulo 256, after a
// line on standard error saying so; the platform's own line before it gives the reason, such as a
// registry file that could not be written).
#include <cstdio>

#include "ToggleDisplayOrientation.h"
#include "platform/display.h"

int main() {
  const long result = pivotly::ToggleDisplayOrientation();
  if (result != platform::display::DISP_CHANGE_SUCCESSFUL)
    std::fprintf(stderr, "Pivotly: the display was not turned (%s)\n",
                 result == platform::display::DISP_CHANGE_FAILED ? "the orientation could not be changed or stored"
                                                                 : "the display refused the orientation");
  return static_cast<int>(result);
}
