// QTask.h - a resumable piece of work: each Step does a small bounded part of it, so a task can be
// run in time slices (RunUntil) or driven to its end at once (RunToEnd).
#pragma once

#include <cstdint>

class QTask {
 public:
  enum State : int { kIdle = 0, kRunning = 1, kEnded = 2 };

  virtual ~QTask() = default;
  // One piece of work; false once the task has ended.
  virtual bool Step() = 0;

  // Steps at least once, then until the task ends or the tick count has reached the deadline.
  // Does nothing on an ended task.
  void RunUntil(uint32_t deadline);
  // Steps until the task ends, with m_RunToEnd set so that the steps do their work in one go.
  void RunToEnd();

  int m_State = kIdle;
  bool m_RunToEnd = false;
  uint32_t m_StartTick = 0;
  uint32_t m_EndTick = 0;

 protected:
  // Back to idle, ticks cleared.
  void ResetTask();

 private:
  void StartIfIdle();
  void End();
};
