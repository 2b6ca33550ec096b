// SystemTick.h - one reading of the system's millisecond tick, and differences from it as text.
// The tick count wraps at 2^32; differences are taken as unsigned, so they stay right across the
// wrap. Scripts make these and read the tick through GetTick.
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"

class TESSEL7_API SystemTick {
 public:
  SystemTick();  // takes the tick now

  void TakeDown();
  // "%u" of the milliseconds since the stored tick.
  Bstrlib::BString GetDiff() const;
  // The same text, then stores the tick (read again).
  Bstrlib::BString GetDiffAndTakeDown();
  // Whether the integer part of `milliseconds` is less than the milliseconds since the stored tick
  // (compared as signed numbers).
  bool DiffGreaterThan(ostrim::fixed milliseconds) const;

  // "%u" of the tick count now.
  static Bstrlib::BString GetTick();

 private:
  uint32_t m_dwTick;
};
