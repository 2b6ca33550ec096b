// ScreenOffState.cpp - switching the screen-off features on a change of the album's state.
#include "ScreenOffState.h"

#include "PhotoLog.h"
#include "ScreenOffController.h"

namespace {

// Remembers in featuresEnabled what was last asked for, so the switch is called only when the
// wanted state differs.
constexpr uint32_t kNotifyId = 11;

void Switch(ScreenOffState* state, bool enable) {
  SwitchScreenOffFeatures(kNotifyId, enable ? 3 : 0);
  state->featuresEnabled = enable;
  PhotoLog(enable ? u"SO_FEATURE_ENABLE_ALL" : u"SO_FEATURE_DISABLE_ALL");
}

}  // namespace

void UpdateScreenOffFeatures(ScreenOffState* state) {
  // Both conditions must hold to turn the features off: activated with mode 90 gives false,
  // activated with mode 0 gives true.
  const bool wanted = !(state->activated && state->presentationMode != 0);
  if (wanted != state->featuresEnabled) Switch(state, wanted);
}

void EnableScreenOffFeatures(ScreenOffState* state) {
  if (!state->featuresEnabled) Switch(state, true);
}
