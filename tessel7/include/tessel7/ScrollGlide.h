// ScrollGlide.h - the motion of a scrolling list: a glide whose velocity (pixels per millisecond)
// falls by a friction factor every millisecond, and a settling animation that reaches a target in a
// given time with the same model. The glide clock advances by one frame of 33.333 ms per layout
// pass, whatever time passed. The owner keeps the offset; each frame moves one axis of it. UI
// thread only.
#pragma once

#include "tessel7/Export.h"
#include "tessel7/ListEvents.h"
#include "tessel7/Vector3F.h"

namespace tessel7 {

class TESSEL7_API ScrollGlide {
 public:
  using Axis = float Vector3F::*;

  // A last frame step that does not exist yet.
  static constexpr float kNoStep = -2147483648.0f;
  static constexpr float kFrameMilliseconds = 33.333f;

  ScrollGlide();

  // Starts a glide from `offset` at `velocity`: no settling, the clock at 0.
  void Start(const Vector3F& offset, const Vector3F& velocity);
  // Settles `axis` of `offset` toward `target` in `milliseconds`: the velocity that ends there.
  void Settle(Axis axis, const Vector3F& offset, float target, float milliseconds);
  void Tick() { time += kFrameMilliseconds; }
  // One frame of `axis`: settling ends on reaching or crossing its target; a glide stops when two
  // frames move by less than the stop threshold (the offset still taking the frame's value when
  // `stopMoves`). A frame step that differs from the last one by less than `lowThreshold` fires
  // `onLowMomentum` once per glide. An axis without velocity ends its settling.
  void Step(Axis axis, Vector3F& offset, bool stopMoves, int lowThreshold, ostrim::NotifyEvent& onLowMomentum);
  bool IsSettling(Axis axis) const { return axis == &Vector3F::x ? settlingX : settlingY; }
  bool IsMoving() const { return settlingX || settlingY || momentum.x != 0 || momentum.y != 0; }

  Vector3F momentum;
  float friction = 0.998f;
  float logFriction;
  float time = 0;
  Vector3F start;
  Vector3F target;
  bool settlingX = false;
  bool settlingY = false;
  float lastStepX = 0;
  float lastStepY = 0;
  bool lowMomentumFired = false;
  float stopThreshold = 0.05f;

 private:
  bool& Settling(Axis axis) { return axis == &Vector3F::x ? settlingX : settlingY; }
  float& LastStep(Axis axis) { return axis == &Vector3F::x ? lastStepX : lastStepY; }
};

}  // namespace tessel7
