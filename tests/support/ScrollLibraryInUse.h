// ScrollLibraryInUse.h - puts the stand-in scroll library in use for one test: seeds both registry
// switches in a fresh registry, makes the process's wrapper anew (so it loads "QuenroScroll2.dll")
// and destroys it again at the end, so later tests start without it. Instances made through the
// wrapper are the stand-in's scripted ones (foundation/quenroscroll/ScriptedQuenroScroll.h).
#pragma once

#include "foundation/quenroscroll/ScriptedQuenroScroll.h"
#include "support/SeededRegistry.h"

namespace t7test {

class ScrollLibraryInUse {
 public:
  ScrollLibraryInUse();
  ~ScrollLibraryInUse();
  ScrollLibraryInUse(const ScrollLibraryInUse&) = delete;
  ScrollLibraryInUse& operator=(const ScrollLibraryInUse&) = delete;

  // A scripted instance made through the wrapper; null when the library could not be put in use.
  ScriptedQuenroScroll* Create() const;
  // Through the library's destroy entry.
  void Release(ScriptedQuenroScroll* instance) const;

 private:
  SeededRegistry m_registry;
};

}  // namespace t7test
