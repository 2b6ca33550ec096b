// ScrollGlide.cpp - glide and settling frames.
#include "tessel7/ScrollGlide.h"

#include <cmath>

namespace tessel7 {

ScrollGlide::ScrollGlide() : logFriction(std::log(friction)) {}

void ScrollGlide::Start(const Vector3F& offset, const Vector3F& velocity) {
  momentum = velocity;
  settlingX = settlingY = false;
  lowMomentumFired = false;
  time = 0;
  start = offset;
  lastStepX = lastStepY = kNoStep;
}

void ScrollGlide::Settle(Axis axis, const Vector3F& offset, float to, float milliseconds) {
  Settling(axis) = true;
  target.*axis = to;
  momentum.*axis = (to - offset.*axis) * logFriction / (std::pow(friction, milliseconds) - 1);
  time = 0;
  start = offset;
  LastStep(axis) = kNoStep;
}

void ScrollGlide::Step(Axis axis, Vector3F& offset, bool stopMoves, int lowThreshold,
                       ostrim::NotifyEvent& onLowMomentum) {
  bool& settling = Settling(axis);
  float& lastStep = LastStep(axis);
  if (momentum.*axis == 0) {
    settling = false;
    return;
  }
  const float step = (std::pow(friction, time) - 1) / logFriction * momentum.*axis;
  const float from = start.*axis;
  const float next = from + step;
  if (!lowMomentumFired && lastStep != kNoStep && std::fabs(lastStep - step) < lowThreshold) {
    lowMomentumFired = true;
    onLowMomentum.Fire();
  }
  if (settling) {
    offset.*axis = next;
    lastStep = step;
    const float to = target.*axis;
    if (next == to || (from < to && next > to) || (from > to && next < to)) {
      settling = false;
      momentum.*axis = 0;
      offset.*axis = to;
    }
  } else if (lastStep != kNoStep && std::fabs(lastStep - step) < stopThreshold) {
    momentum.*axis = 0;
    if (stopMoves) offset.*axis = next;
  } else {
    offset.*axis = next;
    lastStep = step;
  }
}

}  // namespace tessel7
