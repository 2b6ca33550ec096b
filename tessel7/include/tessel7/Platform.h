// Platform.h - the abstract platform of a movie: where type names read from a scene file become
// live objects (the stage among them). A movie owns its platform and deletes it first when it is
// destroyed; the host may take its stage from it.
#pragma once

#include "tessel7/Export.h"

namespace tessel7 {

class Stage;

class TESSEL7_API Platform {
 public:
  virtual ~Platform();
  // Registers the factories of the built-in types.
  virtual bool RegisterPlugins() = 0;
  // A new stage of this platform's kind, owned by the caller.
  virtual bool CreateStage(Stage** stage) = 0;
};

}  // namespace tessel7
