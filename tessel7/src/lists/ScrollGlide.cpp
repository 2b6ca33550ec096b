// ScrollGlide.cpp - glide and settling frames.
#include "tessel7/lists/ScrollGlide.h"

#include <cmath>

namespace tessel7 {

// Computes scroll offsets for a decaying glide and for settling on a target. StepAxis derives each
// offset from the glide's start, velocity and elapsed time, not from the frame before, so a start
// method has to set these first. Zero velocity marks an axis at rest.
ScrollGlide::ScrollGlide() : m_LogFriction(std::log(m_Friction)) {}

void ScrollGlide::StartGlide(const ScrollOffset& offset, const Vector3F& velocity) {
  m_Momentum = velocity;
  m_LowMomentumFired = false;
  RestartGlide(offset);
}

void ScrollGlide::RestartGlide(const ScrollOffset& offset) {
  m_SettlingX = m_SettlingY = false;
  m_GlideTime = 0;
  m_GlideStart = offset;
  m_LastStepX = m_LastStepY = kNoStep;
}

void ScrollGlide::StartSettling(Axis axis, const ScrollOffset& offset, double to, float milliseconds) {
  Settling(axis) = true;
  m_SettleTarget.*axis = to;
  // Solves StepAxis's glide formula for the velocity that covers the distance in the given time:
  // friction 0.5, time 2 and 30 to go give 30 * ln 0.5 / (0.25 - 1), about 27.7.
  SetVelocity(axis, static_cast<float>(to - offset.*axis) * m_LogFriction / (std::pow(m_Friction, milliseconds) - 1));
  m_GlideTime = 0;
  m_GlideStart = offset;
  LastStep(axis) = kNoStep;
}

void ScrollGlide::StepAxis(Axis axis, ScrollOffset& offset, bool stopMoves, int lowThreshold,
                           ostrim::NotifyEvent& onLowMomentum) {
  bool& settling = Settling(axis);
  float& lastStep = LastStep(axis);
  if (Velocity(axis) == 0) {
    settling = false;
    return;
  }
  const float step = (std::pow(m_Friction, m_GlideTime) - 1) / m_LogFriction * Velocity(axis);
  const double from = m_GlideStart.*axis;
  const double next = from + step;
  // Both axes share the flag, so the event comes once per StartGlide; RestartGlide leaves it
  // raised.
  if (!m_LowMomentumFired && lastStep != kNoStep && std::fabs(lastStep - step) < lowThreshold) {
    m_LowMomentumFired = true;
    onLowMomentum.Fire();
  }
  if (settling) {
    offset.*axis = next;
    lastStep = step;
    const double to = m_SettleTarget.*axis;
    // A frame can step past the target, so crossing it from either side also ends exactly on it.
    if (next == to || (from < to && next > to) || (from > to && next < to)) {
      settling = false;
      SetVelocity(axis, 0);
      offset.*axis = to;
    }
  } else if (lastStep != kNoStep && std::fabs(lastStep - step) < m_StopThreshold) {
    SetVelocity(axis, 0);
    if (stopMoves) offset.*axis = next;
  } else {
    offset.*axis = next;
    lastStep = step;
  }
}

}  // namespace tessel7
