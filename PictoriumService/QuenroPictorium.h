// QuenroPictorium.h - the album object's class. Holds the panel test the decode tasks crop by:
// whether the screen is an HVGA panel (320 x 480 either way up), read once for the process; and the
// outline smoothing of the pictures of an item of the album's list, by where the item lies.
#pragma once

namespace tessel7 {
class Node;
}

class QuenroPictorium {
 public:
  // True when the screen metrics read 320 x 480 or 480 x 320 at the first call; that answer is
  // kept for the life of the process.
  static bool IsPanelHVGA();
  // Forgets the kept answer, so that the next call reads the metrics again (for tests).
  static void ForgetPanelForTest();
  // Switches the outline smoothing ("MultiSampling") of the item's sprites "WhiteBoard",
  // "videoBKSprit" and "TmpPic" on for an item in the stack behind the front (Y below 0) and off in
  // front, with the smoothing parameters by the sprite's shape and the panel.
  static void PhotoItemMultiSampling(tessel7::Node* node);
};
