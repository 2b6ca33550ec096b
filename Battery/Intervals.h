// Intervals.h - the refresh intervals of the battery logger's "Log" menu: each command with its
// menu text, its interval and the label the panel shows for it.
#pragma once

#include <cstdint>
#include <vector>

namespace battery {

struct Interval {
  uint32_t command;
  const char16_t* menuText;
  uint32_t milliseconds;
  const char16_t* label;
};

// In the menu's order.
const std::vector<Interval>& Intervals();
// The interval of a command; null when the command is not one.
const Interval* IntervalOf(uint32_t command);

}  // namespace battery
