// SystemTick.cpp - the stored tick and its differences, on the platform's tick count.
#include "tessel7/foundation/SystemTick.h"

#include "platform/clock.h"

namespace {

// Measures the time since a stored tick, as decimal text or against a limit. Differences are taken
// in unsigned 32 bits, so they hold across a wrap of the count: from 0xFFFFFFF0 to 0x10 is 32.
Bstrlib::BString Decimal(uint32_t value) {
  Bstrlib::BString text;
  text.format(u"%u", value);
  return text;
}

}  // namespace

SystemTick::SystemTick() : m_dwTick(platform::TickCount()) {}

void SystemTick::TakeDown() { m_dwTick = platform::TickCount(); }

Bstrlib::BString SystemTick::GetDiff() const { return Decimal(platform::TickCount() - m_dwTick); }

// Reads the clock twice, so a tick that falls between the two reads is in neither difference.
Bstrlib::BString SystemTick::GetDiffAndTakeDown() {
  Bstrlib::BString diff = GetDiff();
  TakeDown();
  return diff;
}

bool SystemTick::DiffGreaterThan(ostrim::fixed milliseconds) const {
  // Strictly greater: a limit of 100 is passed at 101.
  return milliseconds.ToInt() < static_cast<int32_t>(platform::TickCount() - m_dwTick);
}

Bstrlib::BString SystemTick::GetTick() { return Decimal(platform::TickCount()); }
