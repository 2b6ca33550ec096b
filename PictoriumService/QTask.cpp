// QTask.cpp - driving a resumable task.
#include "QTask.h"

#include "platform/clock.h"

void QTask::StartIfIdle() {
  if (m_State != kIdle) return;
  m_StartTick = platform::TickCount();
  m_State = kRunning;
}

void QTask::End() {
  m_State = kEnded;
  m_EndTick = platform::TickCount();
}

void QTask::RunUntil(uint32_t deadline) {
  if (m_State == kEnded) return;
  StartIfIdle();
  bool more;
  // At least one step runs even when the deadline has passed, so each slice makes progress; a
  // single long step can overrun it.
  do {
    more = Step();
  } while (more && platform::TickCount() < deadline);
  if (!more) End();
}

void QTask::RunToEnd() {
  if (m_State == kEnded) {
    m_RunToEnd = false;
    return;
  }
  // Set before the first Step and left set after the end, until ResetTask or another call clears
  // it.
  m_RunToEnd = true;
  StartIfIdle();
  while (Step()) {
  }
  End();
}

void QTask::ResetTask() {
  m_State = kIdle;
  m_RunToEnd = false;
  m_StartTick = 0;
  m_EndTick = 0;
}
