// QuenroPictorium.h - the album object's class. Holds the panel test the decode tasks crop by:
// whether the screen is an HVGA panel (320 x 480 either way up), read once for the process.
#pragma once

class QuenroPictorium {
 public:
  // True when the screen metrics read 320 x 480 or 480 x 320 at the first call; that answer is
  // kept for the life of the process.
  static bool IsPanelHVGA();
  // Forgets the kept answer, so that the next call reads the metrics again (for tests).
  static void ForgetPanelForTest();
};
