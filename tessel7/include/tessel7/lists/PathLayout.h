// PathLayout.h - a grid layout whose items follow paths that scripts draw: every item's cell
// position becomes a point in viewport units ((0, 0) the top-left corner, (1, 1) the bottom-right,
// y downward), and handlers map that point to the item's position, opacity, scale and rotation.
// Each of the four can be switched on alone and smoothed: a smoothed value moves by 1/factor of its
// remaining distance per pass and snaps onto its target once every step would be within 0.01; the
// layout keeps requesting passes while a value still moves. A factor below 1 (or not a number)
// counts as 1. Scripts may widen the realized viewport and are told after each item was arranged.
// Grid, scrolling, realization, focus, keys and hit testing are those of TileLayout. The flags and
// factors are written directly; NotifyPathChanged asks for the pass that applies them. UI thread
// only.
#pragma once

#include "tessel7/lists/TileLayout.h"

class Vector3Property;

namespace tessel7 {

class TESSEL7_API PathLayout : public TileLayout {
 public:
  PathLayout();
  PathLayout(const PathLayout& other);
  ~PathLayout() override;

  ostrim::SwigScriptObject GetScriptObject() override;
  void SetItemPosition(unsigned index, Node* node, const Vector3F& viewport, const Vector3F& offset,
                       const Vector3F& cell, unsigned rows, unsigned columns, const Vector3F& position,
                       bool immediate) override;
  // Realizes the range; an item made by this call is arranged at once, at its path place.
  void RealizeRange(unsigned head, unsigned count, const Vector3F& viewport, const Vector3F& offset,
                    const Vector3F& cell, unsigned rows, unsigned columns) override;
  // Handlers of "ExtendGetRealizedViewport" may change both in place.
  void GetRealizedViewport(Vector3F& origin, Vector3F& size) override;

  // The handlers' answers when one set handled; otherwise the position, 100, (1, 1, 1) and
  // (0, 0, 0).
  virtual Vector3F GetPositionAtPoint(unsigned index, const Vector3F& position, const Vector3F& point);
  virtual float GetOpacityAtPoint(unsigned index, const Vector3F& position, const Vector3F& point);
  virtual Vector3F GetScaleAtPoint(unsigned index, const Vector3F& position, const Vector3F& point);
  virtual Vector3F GetRotationAtPoint(unsigned index, const Vector3F& position, const Vector3F& point);
  virtual void NotifyPathChanged();
  // Fires "OnItemArranged".
  virtual void UserItemArrange(unsigned index, Node* node, const Vector3F& position, const Vector3F& point);

  ostrim::detail::ILuaEvent& GetExtendGetRealizedViewport() { return ExtendGetRealizedViewport; }
  ostrim::detail::ILuaEvent& GetExtendGetPositionAtPoint() { return ExtendGetPositionAtPoint; }
  ostrim::detail::ILuaEvent& GetExtendGetOpacityAtPoint() { return ExtendGetOpacityAtPoint; }
  ostrim::detail::ILuaEvent& GetExtendGetScaleAtPoint() { return ExtendGetScaleAtPoint; }
  ostrim::detail::ILuaEvent& GetExtendGetRotationAtPoint() { return ExtendGetRotationAtPoint; }
  ostrim::detail::ILuaEvent& GetOnItemArranged() { return OnItemArranged; }

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  ostrim::ViewportHook ExtendGetRealizedViewport;
  ostrim::PointHook ExtendGetPositionAtPoint;
  ostrim::OpacityHook ExtendGetOpacityAtPoint;
  ostrim::PointHook ExtendGetScaleAtPoint;
  ostrim::PointHook ExtendGetRotationAtPoint;
  ostrim::ItemArrangedEvent<Node> OnItemArranged;
  bool UsePositionPath = false;
  bool UseOpacityPath = false;
  bool UseScalePath = false;
  bool UseRotationPath = false;
  bool SmoothPosition = false;
  bool SmoothOpacity = false;
  bool SmoothScale = false;
  bool SmoothRotation = false;
  float PositionSmoothFactor = 12.0f;
  float OpacitySmoothFactor = 12.0f;
  float ScaleSmoothFactor = 12.0f;
  float RotationSmoothFactor = 12.0f;

 private:
  // Moves the property toward the target (at once unless `smooth`); true when a step was taken.
  static bool Approach(Vector3Property& property, const Vector3F& target, bool smooth, float factor);
};

}  // namespace tessel7
