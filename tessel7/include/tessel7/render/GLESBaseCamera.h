// GLESBaseCamera.h - what both kinds of camera share: a scene node that sets the viewport and the
// projection for the nodes below it, starts their transform chain, and answers hit tests for them.
// Its view volume ("View Left", "View Right", "View Top", "View Bottom", "Clipping Start",
// "Clipping End") drives the projection matrix; "Viewport" is the part of the window it draws into
// (x to the right and y upward from the window's top-left corner). Scene y grows upward, so by
// default the screen lies at negative y (x 0..480, y 0..-640).
//
// Each update records the enclosing camera, makes this camera current for its subtree and gives the
// children the view matrix times the camera's own transform as their world (the camera's ancestors'
// transforms are not part of it); the camera enters the drawing order before its children, and the
// enclosing camera enters it again after them so that later nodes get their own viewport and
// projection back. Matrices are rebuilt only when a connected property changed: the view before the
// children are updated, the projection before them (so that they are placed on the screen from
// the first frame) and again after them. A volume or viewport that would divide by zero
// is refused: the matrix keeps its last value (and a hit test misses), with a trace.
#pragma once

#include "platform/window.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Matrix4.h"
#include "tessel7/foundation/Vector2.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/RectFProperty.h"

namespace tessel7 {

class TESSEL7_API GLESBaseCamera : public Node {
 public:
  GLESBaseCamera();
  // Copies the node, every property (value and animation), both matrices and both flags.
  GLESBaseCamera(const GLESBaseCamera& other);
  ~GLESBaseCamera() override;

  void Update(UpdateContext& context) override;
  void OnLoad() override;
  void OnUnload() override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // Sets the GL viewport (a height below one pixel is drawn as one, with a trace) and loads the
  // projection matrix.
  void Render(RenderContext* context) override;

  // Whether the screen point lies inside the rectangle placed by the transform (the link rectangles
  // of text); u and v, when both given, receive where (16.16, 0..1).
  virtual bool Intersection(const Point& point, Node* node, const Matrix4& transform,
                            const platform::window::Rect& rectangle, int* u, int* v) = 0;
  // Whether the screen point lies on the node's bounds; u and v as above.
  virtual bool Intersection(const Point& point, Node* node, int* u, int* v) = 0;
  // A screen point (pixels, y downward) in the camera's viewport space (16.16).
  virtual Vector2 TranslateToViewportCoordinates(const Point& point) = 0;

  const Matrix4& GetProjectionMatrix() const { return m_Projection; }
  const Matrix4& GetViewMatrix() const { return m_View; }
  // The camera that was current when this one was last updated; null at the top.
  GLESBaseCamera* GetCamera() const { return Node::GetCamera(); }

  FixedProperty& GetViewLeft() { return m_ViewLeft; }
  FixedProperty& GetViewRight() { return m_ViewRight; }
  FixedProperty& GetViewTop() { return m_ViewTop; }
  FixedProperty& GetViewBottom() { return m_ViewBottom; }
  FixedProperty& GetClippingStart() { return m_ClippingStart; }
  FixedProperty& GetClippingEnd() { return m_ClippingEnd; }
  RectFProperty& GetViewport() { return m_Viewport; }
  const RectFProperty& GetViewport() const { return m_Viewport; }

  static SwigTypeInfo* s_pvSwigType;

 protected:
  // Rebuild the projection (when its flag is raised) and the view (the base keeps the identity).
  virtual void CalculateProjection() = 0;
  virtual void CalculateView();

  void OnProjectionChange(const int32_t&) { m_bProjectionChanged = true; }
  void OnViewChange(const Vector3Property&) { m_bViewChanged = true; }

  FixedProperty m_ViewLeft;
  FixedProperty m_ViewRight;
  FixedProperty m_ViewTop;
  FixedProperty m_ViewBottom;
  FixedProperty m_ClippingStart;
  FixedProperty m_ClippingEnd;
  RectFProperty m_Viewport;
  Matrix4 m_Projection;
  Matrix4 m_View;
  bool m_bProjectionChanged = true;
  bool m_bViewChanged = true;

 private:
  void RegisterProperties();
};

}  // namespace tessel7
