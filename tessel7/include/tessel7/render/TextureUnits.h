// TextureUnits.h - how many texture units the engine may use: what GL reports
// (GL_MAX_TEXTURE_UNITS), and never more than the state cache keeps per unit. GL is asked only
// while a context is current on the calling thread; without one the answer is 0 and GL is asked
// again next time, so a probe made before the stage exists is never taken as the answer.
#pragma once

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class TESSEL7_API TextureUnits {
 public:
  static int Available();
  // Forgets the answer (a new context may report another count).
  static void Forget();

 private:
  static int s_nUnits;
};

}  // namespace tessel7
