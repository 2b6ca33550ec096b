// Intervals.cpp - the table of refresh intervals.
#include "Intervals.h"

namespace battery {

// Holds one fixed table, built on the first call and shared by reference afterwards. IntervalOf
// scans it and returns a pointer into it, which stays valid because the table is static and const.
const std::vector<Interval>& Intervals() {
  static const std::vector<Interval> intervals = {
      {40008, u"= 10 Sec", 10000, u"10 s"}, {40014, u"= 30 Sec", 30000, u"30 s"},
      {40006, u"= 1 Min", 60000, u"1 m"},   {40011, u"= 2 Min", 120000, u"2 m"},
      {40015, u"= 3 Min", 180000, u"3 m"},  {40016, u"= 5 Min", 300000, u"5 m"},
      {40005, u"= 10 Min", 600000, u"10 m"},
  };
  return intervals;
}

const Interval* IntervalOf(uint32_t command) {
  for (const Interval& interval : Intervals())
    if (interval.command == command) return &interval;
  return nullptr;
}

}  // namespace battery
