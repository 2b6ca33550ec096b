// ToggleDisplayOrientation.cpp - asks the display for its orientation, then applies the other one.
#include "ToggleDisplayOrientation.h"

#include "platform/display.h"

namespace pivotly {
namespace {

namespace display = platform::display;

// A cleared record that names the orientation field alone.
display::DEVMODE OrientationRecord(uint32_t orientation) {
  display::DEVMODE mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = display::DM_DISPLAYORIENTATION;
  mode.dmDisplayOrientation = orientation;
  return mode;
}

}  // namespace

long ToggleDisplayOrientation() {
  display::DEVMODE mode = OrientationRecord(display::DMDO_0);
  const long asked = display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, display::CDS_TEST, nullptr);
  const bool turned = asked == display::DISP_CHANGE_SUCCESSFUL && mode.dmDisplayOrientation != display::DMDO_0;
  mode = OrientationRecord(turned ? display::DMDO_0 : display::DMDO_270);
  return display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, display::CDS_RESET, nullptr);
}

}  // namespace pivotly
