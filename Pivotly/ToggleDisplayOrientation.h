// ToggleDisplayOrientation.h - Pivotly's one step: turns the display upright when it is turned,
// else (upright, or its orientation unknown) by 270 degrees.
#pragma once

namespace pivotly {

// The result of the display-settings call that applied the new orientation: 0 when it succeeded,
// a negative failure code otherwise. The program ends with it.
long ToggleDisplayOrientation();

}  // namespace pivotly
