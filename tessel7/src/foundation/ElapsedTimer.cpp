// ElapsedTimer.cpp - the stopwatch's readings of the platform's performance counter.
#include "tessel7/foundation/ElapsedTimer.h"

#include "platform/clock.h"

ElapsedTimer::ElapsedTimer()
    : m_bStopped(true),
      m_Frequency(platform::PerformanceFrequency()),
      m_StopReading(0),
      m_LastReading(0),
      m_Offset(0) {}

void ElapsedTimer::Start() {
  const int64_t now = platform::PerformanceCounter();
  if (m_bStopped) m_Offset += now - m_StopReading;
  m_StopReading = 0;
  m_bStopped = false;
  m_LastReading = now;
}

void ElapsedTimer::Stop() {
  if (!m_bStopped) m_StopReading = platform::PerformanceCounter();
  m_bStopped = true;
  m_LastReading = m_StopReading;
}

int64_t ElapsedTimer::Reference() const { return m_bStopped ? m_StopReading : platform::PerformanceCounter(); }

float ElapsedTimer::GetElapsedTime() {
  const int64_t reference = m_StopReading != 0 ? m_StopReading : platform::PerformanceCounter();
  const float seconds = static_cast<float>(reference - m_LastReading) / static_cast<float>(m_Frequency);
  m_LastReading = reference;
  return seconds;
}

float ElapsedTimer::GetTime() const {
  return static_cast<float>(Reference() - m_Offset) / static_cast<float>(m_Frequency);
}

float ElapsedTimer::GetAbsoluteTime() const {
  return static_cast<float>(Reference()) / static_cast<float>(m_Frequency);
}

void ElapsedTimer::Advance() {
  const int64_t tenth = m_Frequency / 10;
  if (m_bStopped) {
    m_StopReading += tenth;
    return;
  }
  // Running: the readings come from the counter, so the start and the previous reading move back
  // instead (a stop reading set now would pin every later reading to it).
  m_Offset -= tenth;
  m_LastReading -= tenth;
}
