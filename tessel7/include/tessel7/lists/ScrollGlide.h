// ScrollGlide.h - the motion of a scrolling list, shared by the tile and the sequential layout: a
// glide whose velocity (pixels per millisecond) falls by a friction factor every millisecond, and a
// settling animation that reaches a target in a given time with the same model. The glide clock
// advances by one frame of 33.333 ms per layout pass, whatever time passed. The layout keeps the
// offset; each frame moves one axis of it. A layout derives from it, so the motion's members are
// its own.
//
// Offsets are accumulated in double precision (ScrollOffset), so that far into a long list (a
// million rows) drags and glides still move by single pixels; layouts hand them out as Vector3F.
// UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/lists/ListEvents.h"

namespace tessel7 {

// A scroll offset or target in pixels, in double precision.
struct ScrollOffset {
  ScrollOffset() = default;
  ScrollOffset(double x, double y, double z) : x(x), y(y), z(z) {}
  explicit ScrollOffset(const Vector3F& v) : x(v.x), y(v.y), z(v.z) {}
  Vector3F ToFloat() const { return Vector3F(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)); }

  double x = 0;
  double y = 0;
  double z = 0;
};

class TESSEL7_API ScrollGlide {
 public:
  using Axis = double ScrollOffset::*;

  // A last frame step that does not exist yet.
  static constexpr float kNoStep = -2147483648.0f;
  // Milliseconds the glide clock advances per pass, whatever time passed.
  static constexpr float kFrameMilliseconds = 33.333f;

  ScrollGlide();

  // Starts a glide from `offset` at `velocity`: no settling, the clock at 0.
  void StartGlide(const ScrollOffset& offset, const Vector3F& velocity);
  // Starts the glide clock again from `offset`, keeping the velocity: no settling, no last steps.
  void RestartGlide(const ScrollOffset& offset);
  // Settles `axis` of `offset` toward `target` in `milliseconds`: the velocity that ends there.
  void StartSettling(Axis axis, const ScrollOffset& offset, double target, float milliseconds);
  void TickGlide() { m_GlideTime += kFrameMilliseconds; }
  // One frame of `axis`: settling ends on reaching or crossing its target; a glide stops when two
  // frames move by less than the stop threshold (the offset still taking the frame's value when
  // `stopMoves`). A frame step that differs from the last one by less than `lowThreshold` fires
  // `onLowMomentum` once per glide. An axis without velocity ends its settling.
  void StepAxis(Axis axis, ScrollOffset& offset, bool stopMoves, int lowThreshold, ostrim::NotifyEvent& onLowMomentum);
  bool IsGliding() const { return m_SettlingX || m_SettlingY || m_Momentum.x != 0 || m_Momentum.y != 0; }

  Vector3F m_Momentum{0, 0, 0};
  float m_Friction = 0.998f;
  float m_LogFriction;
  float m_GlideTime = 0;
  ScrollOffset m_GlideStart;
  ScrollOffset m_SettleTarget;
  bool m_SettlingX = false;
  bool m_SettlingY = false;
  float m_LastStepX = kNoStep;
  float m_LastStepY = kNoStep;
  bool m_LowMomentumFired = false;
  float m_StopThreshold = 0.05f;

 private:
  bool& Settling(Axis axis) { return axis == &ScrollOffset::x ? m_SettlingX : m_SettlingY; }
  float& LastStep(Axis axis) { return axis == &ScrollOffset::x ? m_LastStepX : m_LastStepY; }
  float Velocity(Axis axis) { return axis == &ScrollOffset::x ? m_Momentum.x : m_Momentum.y; }
  void SetVelocity(Axis axis, float velocity) { (axis == &ScrollOffset::x ? m_Momentum.x : m_Momentum.y) = velocity; }
};

}  // namespace tessel7
