// ScreenOffState.h - keeps the phone's screen-off features off exactly while the album is active
// and in presentation mode, switching them only when that changes (client id 11, all features at
// once).
#pragma once

#include <cstdint>

struct ScreenOffState {
  bool activated = false;
  int32_t presentationMode = 0;  // 90 while presenting
  bool featuresEnabled = true;
};

// Switches the features to what the activation and presentation mode ask for, when they differ.
void UpdateScreenOffFeatures(ScreenOffState* state);
// Switches the features on when they are off.
void EnableScreenOffFeatures(ScreenOffState* state);
