// FrameProfile.cpp - a run's frames counted by their draws and the time of their steps.
#include "FrameProfile.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "tessel7/render/CGLESStateMachine.h"

namespace player {

// Only the first step after a drawn frame takes the draw count and clears the ticks; later steps
// of that frame just restart the step timer. Call it before StepEnded, which subtracts
// m_stepStarted.
void FrameProfile::StepStarts() {
  if (!m_frameStarted) {
    m_frameStarted = true;
    m_drawsBefore = CGLESStateMachine::Instance().DrawCalls();
    m_frameCounts = 0;
  }
  m_stepStarted = platform::PerformanceCounter();
}

void FrameProfile::StepEnded(bool drawn) {
  m_frameCounts += platform::PerformanceCounter() - m_stepStarted;
  // A step that drew nothing leaves the frame open, so its ticks and draw calls count towards the
  // next drawn frame.
  if (!drawn) return;
  m_frameStarted = false;
  ++m_frames;
  m_lastDraws = CGLESStateMachine::Instance().DrawCalls() - m_drawsBefore;
  m_lastMs = 1000.0 * static_cast<double>(m_frameCounts) / static_cast<double>(platform::PerformanceFrequency());
  m_mostDraws = std::max(m_mostDraws, m_lastDraws);
  m_mostMs = std::max(m_mostMs, m_lastMs);
  m_allDraws += m_lastDraws;
  m_allMs += m_lastMs;
}

std::string FrameProfile::LastFrame() const {
  char text[64];
  std::snprintf(text, sizeof text, "draws %llu, %.1f ms", static_cast<unsigned long long>(m_lastDraws), m_lastMs);
  return text;
}

std::string FrameProfile::Summary() const {
  // Without a drawn frame the averages below would divide by zero.
  if (m_frames == 0) return std::string();
  char text[160];
  // Adding half the frame count rounds the average draws to nearest: 10 draws over 4 frames give
  // (10 + 2) / 4 = 3.
  std::snprintf(text, sizeof text, "profile: %ld frames, %llu draws a frame (%llu at most), %.1f ms a frame (%.1f ms at most)",
                m_frames, static_cast<unsigned long long>((m_allDraws + m_frames / 2) / m_frames),
                static_cast<unsigned long long>(m_mostDraws), m_allMs / m_frames, m_mostMs);
  return text;
}

}  // namespace player
