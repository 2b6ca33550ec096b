// GLESMask.h - clips its children to a screen rectangle with the GL scissor test (scene type
// "GLESMask"). It draws nothing: it enters the drawing order before its children and again after
// them; the first entry pushes its rectangle, intersected with the enclosing mask's, onto the
// render context's scissor stack, the second pops it and restores the enclosing rectangle (or
// switches the test off when none is left). Nested masks thus clip to the intersection.
//
// "Rectangle" is in whole pixels, x to the right and y downward; "FRectangle" is the same in 16.16
// and writes its integer parts into "Rectangle" (not back). MovingByPosition (outside the property
// list) chooses the placement: off, the rectangle sits at the translation of the enclosing world
// transform and the mask's own position, rotation and scale are ignored (children get no opacity of
// the mask's own either); on, it follows the mask's own transform projected through its camera, and
// the projected screen rectangle's change event fires after every update. A negative extent clips
// everything, as an empty one does.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Rect.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/RectFProperty.h"
#include "tessel7/scene/RectProperty.h"

namespace tessel7 {

class TESSEL7_API GLESMask : public Node {
 public:
  GLESMask();
  ~GLESMask() override;
  GLESMask(const GLESMask&) = delete;
  GLESMask& operator=(const GLESMask&) = delete;

  static const char16_t* GetType() { return u"GLESMask"; }

  void Update(UpdateContext& context) override;
  void OnLoad() override;
  void OnUnload() override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // Pushes (first call of a frame) or pops (second call) the clip rectangle.
  void Render(RenderContext* context) override;
  // The screen points of (0, 0) and ("Rectangle" width, -"Rectangle" height) of the mask's space.
  void GetScreenCoordinate(Point& first, Point& second) override;

  bool GetMovingByPosition() const { return m_MovingByPosition.Get(); }
  void SetMovingByPosition(bool moving) { m_MovingByPosition.Set(moving); }

  RectProperty& GetRectangle() { return m_Rectangle; }
  RectFProperty& GetFRectangle() { return m_FRectangle; }
  // The projected rectangle of the last update in MovingByPosition mode.
  RectProperty& GetScreenRectangle() { return m_ScreenRectangle; }

  // The rectangle clipped to the enclosing one: rectangles that do not even touch give an empty
  // rectangle at the new one's place; an extent below zero counts as zero. Window coordinates.
  static Rect Intersect(const Rect& rectangle, const Rect& enclosing);

  static SwigTypeInfo* s_pvSwigType;

 private:
  void OnFRectangleChange(RectFProperty& rectangle);

  RectProperty m_Rectangle;
  RectFProperty m_FRectangle;
  BoolProperty m_MovingByPosition;
  RectProperty m_ScreenRectangle;
  bool m_bPushed = false;
};

}  // namespace tessel7
