// ScreenOffController.h - asks the LED driver to allow or forbid its screen-off features for a
// client.
#pragma once

#include <cstdint>

// `features`: bit 0 set allows the first screen-off feature, bit 1 the second (3 allows both, 0
// forbids both), for the client `notifyId`. The driver's result; false when the driver is missing
// or refuses the request. Logged in zone 113 "ScreenOffController".
bool SwitchScreenOffFeatures(uint32_t notifyId, uint32_t features);
