// UpdateContext.h - what one update pass of the scene tree carries down to every object.
// Declared here with what the properties use of it: the flag by which an object asks the movie for
// further frames. The enclosing transforms, the display list and the camera join it with the scene
// tree's update pass.
#pragma once

#include "tessel7/Export.h"

namespace tessel7 {

class TESSEL7_API UpdateContext {
 public:
  virtual ~UpdateContext() = default;

  // Set by anything that still moves: a clip advancing its timeline, a property that is
  // interpolating or waiting out its delay. The movie clears it before each pass.
  bool moreUpdatesWanted = false;
};

}  // namespace tessel7
