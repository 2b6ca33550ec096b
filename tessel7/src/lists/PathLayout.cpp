// PathLayout.cpp - the grid layout with scripted paths for position, opacity, scale and rotation.
#include "tessel7/lists/PathLayout.h"

#include <cmath>
#include <memory>

#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/scene/Node.h"

namespace tessel7 {

// Places list items along paths that script hooks compute. SetItemPosition turns a laid-out
// position into a viewport-relative point, asks the enabled hooks for position, opacity, scale and
// rotation, and writes the answers to the node, at once or by steps. While a property is still
// under way it requests another layout, so the passes themselves drive the motion. RealizeRange
// has the generator make items and arranges the new ones. Hooks and handlers can end the layout,
// so both hold its lifeline.
SwigTypeInfo* PathLayout::s_pvSwigType = nullptr;

namespace {

// Steps within this distance of the target snap onto it.
constexpr float kSnap = 0.01f;

// A factor that would divide by zero, run away or never arrive counts as 1 (the target at once).
float Factor(float factor) { return factor >= 1 ? factor : 1; }

// Viewport units of one component; 0 where the viewport has no extent.
float Unit(float value, float side) { return side != 0 ? value / side : 0; }

// A NaN step fails both comparisons, so it counts as arrived.
bool Beyond(float step) { return step < -kSnap || step > kSnap; }

Vector3 ToFixed(const Vector3F& v) {
  return Vector3(ostrim::FixedFromFloat(v.x), ostrim::FixedFromFloat(v.y), ostrim::FixedFromFloat(v.z));
}

}  // namespace

PathLayout::PathLayout() = default;
PathLayout::PathLayout(const PathLayout& other) = default;
PathLayout::~PathLayout() = default;

ostrim::SwigScriptObject PathLayout::GetScriptObject() { return {s_pvSwigType, this, 0}; }

// handled is not read back: what origin and size hold after the firing is the result, claimed or
// not.
void PathLayout::GetRealizedViewport(Vector3F& origin, Vector3F& size) {
  bool handled = false;
  ExtendGetRealizedViewport.Fire(out_param<Vector3F>(&origin), out_param<Vector3F>(&size), out_param<bool>(&handled));
}

Vector3F PathLayout::GetPositionAtPoint(unsigned index, const Vector3F& position, const Vector3F& point) {
  return ostrim::AskHook<Vector3F>(ExtendGetPositionAtPoint, Vector3F(0, 0, 0), position, index, position, point);
}

float PathLayout::GetOpacityAtPoint(unsigned index, const Vector3F& position, const Vector3F& point) {
  return ostrim::AskHook<float>(ExtendGetOpacityAtPoint, 0.0f, 100.0f, index, position, point);
}

Vector3F PathLayout::GetScaleAtPoint(unsigned index, const Vector3F& position, const Vector3F& point) {
  return ostrim::AskHook<Vector3F>(ExtendGetScaleAtPoint, Vector3F(0, 0, 0), Vector3F(1, 1, 1), index, position,
                                   point);
}

Vector3F PathLayout::GetRotationAtPoint(unsigned index, const Vector3F& position, const Vector3F& point) {
  return ostrim::AskHook<Vector3F>(ExtendGetRotationAtPoint, Vector3F(0, 0, 0), Vector3F(0, 0, 0), index, position,
                                   point);
}

void PathLayout::NotifyPathChanged() { RequestLayout(); }

void PathLayout::UserItemArrange(unsigned index, Node* node, const Vector3F& position, const Vector3F& point) {
  OnItemArranged.Fire(index, node, position, point);
}

void PathLayout::RealizeRange(unsigned head, unsigned count, const Vector3F& viewport, const Vector3F& offset,
                              const Vector3F& cell, unsigned rows, unsigned columns) {
  // The item's handlers and the path hooks may let the layout go: the range then ends.
  Lifeline::Hold hold(m_Lifeline);
  IItemGenerator* const generator = Generator();
  // Subtracting head keeps the count right where head + count would wrap: with head 4294967290 and
  // count 10 the sum is 4, and index < 4 would fail at once.
  for (unsigned index = head; generator && index - head < count && hold.Holds(); ++index) {
    bool created = false;
    IListItem* item = generator->RealizeItem(index, &created);
    if (item && created && hold.Holds()) ArrangeItem(index, item, viewport, offset, cell, rows, columns, true);
  }
}

// Covers 1/factor of the remaining way per call: from 0 to 100 with factor 4 gives 25, then 43.75.
// The snap tests the step, not the distance, so with factor 4 it comes once 0.04 or less remains.
// Returns true while another call is needed.
bool PathLayout::Approach(Vector3Property& property, const Vector3F& target, bool smooth, float factor) {
  if (smooth) {
    const Vector3F current(property.Get());
    const float divisor = Factor(factor);
    const Vector3F step((target.x - current.x) / divisor, (target.y - current.y) / divisor,
                        (target.z - current.z) / divisor);
    // One axis still beyond the limit keeps all three stepping, so they snap together.
    if (Beyond(step.x) || Beyond(step.y) || Beyond(step.z)) {
      Vector3 moved = property.Get();
      moved += ToFixed(step);
      property.Set(moved);
      return true;
    }
  }
  property.Set(ToFixed(target));
  return false;
}

void PathLayout::SetItemPosition(unsigned index, Node* node, const Vector3F& viewport, const Vector3F&,
                                 const Vector3F&, unsigned, unsigned, const Vector3F& position, bool immediate) {
  // Position as a fraction of the viewport with y flipped: y -300 in a height of 600 becomes 0.5.
  const Vector3F point(Unit(position.x, viewport.x), -Unit(position.y, viewport.y), Unit(position.z, viewport.z));
  // Every hook may remove the item (its entry taken out of the collection) or let the layout go:
  // the item is left alone from then on.
  Lifeline::Hold hold(m_Lifeline);
  const auto gone = [&] { return node->LifeEnded() || !hold.Lives(); };
  bool moving = false;
  const Vector3F target = UsePositionPath ? GetPositionAtPoint(index, position, point) : position;
  if (gone()) return;
  // |= evaluates its right side even when moving is already true; || would skip the Approach of
  // later properties.
  moving |= Approach(node->GetPosition(), target, SmoothPosition && !immediate, PositionSmoothFactor);
  if (UseOpacityPath) {
    const float opacity = GetOpacityAtPoint(index, position, point);
    if (gone()) return;
    const float step = (opacity - node->GetOpacity().Get().ToFloat()) / Factor(OpacitySmoothFactor);
    if (SmoothOpacity && Beyond(step)) {
      node->GetOpacity().Set(node->GetOpacity().Get() + ostrim::FixedFromFloat(step));
      moving = true;
    } else {
      node->GetOpacity().Set(ostrim::FixedFromFloat(opacity));
    }
  }
  if (UseScalePath) {
    const Vector3F scale = GetScaleAtPoint(index, position, point);
    if (gone()) return;
    moving |= Approach(node->GetScale(), scale, SmoothScale && !immediate, ScaleSmoothFactor);
  }
  if (UseRotationPath) {
    const Vector3F rotation = GetRotationAtPoint(index, position, point);
    if (gone()) return;
    moving |= Approach(node->GetRotation(), rotation, SmoothRotation && !immediate, RotationSmoothFactor);
  }
  // Checked again since properties were set after the last check and the node now goes to
  // handlers.
  if (gone()) return;
  UserItemArrange(index, node, position, point);
  // The arrange handlers may have let the layout go; the node is not touched any more, so only the
  // lifeline counts.
  if (moving && hold.Lives()) RequestLayout();
}

}  // namespace tessel7
