// ElapsedTimer.h - a stopwatch on the performance counter.
// It runs between Start and Stop; GetTime counts only the running time, GetElapsedTime the time
// since its previous call, and Advance moves the stopwatch on by a tenth of a second. The movie's
// frame clock and the stage's profiling use one; scripts make their own. Times are in seconds.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"

class TESSEL7_API ElapsedTimer {
 public:
  ElapsedTimer();  // stopped, every reading 0

  void Start();
  void Stop();
  // Seconds since the previous call (or since Start); a stopped stopwatch measures up to its stop.
  float GetElapsedTime();
  // Seconds of running time.
  float GetTime() const;
  // The reference reading (the stop reading when stopped, else now) in seconds.
  float GetAbsoluteTime() const;
  // Adds a tenth of a second to the stopwatch: to GetTime, and to the next GetElapsedTime.
  void Advance();
  bool IsStopped() const { return m_bStopped; }

 private:
  int64_t Reference() const;  // the stop reading when stopped, else the counter now

  bool m_bStopped;
  int64_t m_Frequency;
  int64_t m_StopReading;  // the counter when stopped; 0 while running
  int64_t m_LastReading;  // reference of GetElapsedTime
  int64_t m_Offset;       // the counter at which the running time was 0
};
