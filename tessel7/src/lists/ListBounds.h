// ListBounds.h - the bounds a list keeps on the work that a script or a scene file sets it, so that
// no setting makes it build without end:
// - a layout pass realizes at most what can be on screen at the smallest item size, 8 pixels a side,
//   in a viewport of at most the largest screen, 8192 pixels a side: a tiny item size, or
//   DisableVirtualization over a longer list, realizes that many items and no more;
// - no item is made while the scripts hold all the memory they may (luart's limit), but for 64 KB;
// - ForceLayout asked for by the list's own work (a handler of an item's creation, destruction or
//   update, or of a layout pass) does not run inside that work: the list's next update lays it out,
//   so handlers cannot set off passes within passes.
// Each list and generator says once, through the engine's trace and the run's summary line, when one
// of these bounds cut what it was asked for. UI thread only.
#pragma once

#include <cstddef>
#include <string>

#include "tessel7/foundation/Vector3F.h"

namespace tessel7 {

class IItemHost;

class ListBounds {
 public:
  static constexpr float kSmallestItemSide = 8;
  static constexpr float kLargestScreenSide = 8192;

  // The most items a pass realizes in a viewport `along` pixels long in the direction it scrolls and
  // `across` pixels wide (0 for a list of one item a line).
  static unsigned MostItems(float along, float across);
  // Whether the scripts hold all the memory they may, but for the room an item may need
  // (kItemRoom): no item is made then.
  static constexpr size_t kItemRoom = size_t(64) << 10;
  static bool AtMemoryCeiling();

  // While one lives, the work of a list is under way: a layout pass, the update of its items, or
  // the handlers of an item's creation or destruction.
  class Work {
   public:
    Work();
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
  };
  static bool Working();

  // What a bound cut, each said once by the one it cut for (its `said` flags).
  enum Cut : unsigned {
    kItemsPerPass = 1,      // a pass realized fewer items than its viewport shows
    kVirtualized = 2,       // DisableVirtualization over a list too long for it
    kMemory = 4,            // an item not made past the memory limit
    kForcedDuringWork = 8,  // ForceLayout put off to the list's next update
  };
  // Traces "<list>: <what>" and counts it for the run's summary, unless `said` has the cut already.
  // `what` makes the text, only when it is said: a pass that cuts again builds none.
  template <class What>
  static void Say(unsigned& said, Cut cut, IItemHost* host, What&& what) {
    if (said & cut) return;
    said |= cut;
    Note(host, what());
  }
  static void Note(IItemHost* host, const std::u16string& what);
  // "the most that fit its 240 x 320 viewport at 8 pixels an item".
  static std::u16string Fit(const Vector3F& viewport);
  // What a generator says when it made no item past the memory limit.
  static std::u16string MemorySpent();
  static std::u16string Number(double value);
};

}  // namespace tessel7
