// GLESPerspectiveCamera.h - the camera of three-dimensional scenes (scene type "3D Camera"): an eye
// position, a look-at point, an up vector and a viewing angle, all keyframe-animatable. The view
// rotates the scene into the eye's axes, then moves it by minus the eye position. The viewing
// angle is measured from the view's axis to its top edge, so a 45-degree angle shows 90 degrees
// from top to bottom. Near and far clipping default to 0.1 and 100.
//
// A hit test casts a ray through the screen point (unprojected at depths 0 and 1) and tests it, in
// float, against the two triangles of the node's four corners; a triangle behind the eye is hit
// as well. A point outside the viewport misses without a ray.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/render/GLESBaseCamera.h"
#include "tessel7/scene/Vector3Property.h"

namespace tessel7 {

class TESSEL7_API GLESPerspectiveCamera : public GLESBaseCamera {
 public:
  GLESPerspectiveCamera();
  GLESPerspectiveCamera(const GLESPerspectiveCamera& other);
  ~GLESPerspectiveCamera() override;

  static const char16_t* GetType() { return u"3D Camera"; }

  void OnLoad() override;
  void OnUnload() override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // The corners (0, 0), (0, top - bottom), (right - left, 0), (right - left, top - bottom) of the
  // rectangle, placed by the transform.
  bool Intersection(const Point& point, Node* node, const Matrix4& transform, const platform::window::Rect& rectangle,
                    int* u, int* v) override;
  // The node's four corners placed by its world transform.
  bool Intersection(const Point& point, Node* node, int* u, int* v) override;
  // x = px; y = viewport height - py.
  Vector2 TranslateToViewportCoordinates(const Point& point) override;

  Vector3Property& GetCameraPosition() { return m_CameraPosition; }
  Vector3Property& GetLookAtPosition() { return m_LookAtPosition; }
  Vector3Property& GetUpVector() { return m_UpVector; }
  FixedProperty& GetViewingAngle() { return m_ViewingAngle; }

  static SwigTypeInfo* s_pvSwigType;

 protected:
  void CalculateProjection() override;
  void CalculateView() override;

 private:
  void RegisterProperties();
  bool HitCorners(const Point& point, const Vector3 corners[4], int* u, int* v);
  // The window point (x, y in viewport space, z depth 0..1) back in the space before `model` and
  // `projection`; false when it can't be (a singular matrix, an empty viewport, w = 0).
  static bool Unproject(const Vector3& window, const Matrix4& model, const Matrix4& projection, const RectF& viewport,
                        Vector3& out);
  // Whether the ray from `origin` along `direction` meets the triangle (a, b, c); t, u, v are the
  // distance along the ray and the barycentric coordinates of b and c.
  static bool RayTriangleIntersect(const Vector3& origin, const Vector3& direction, const Vector3& a,
                                   const Vector3& b, const Vector3& c, float& t, float& u, float& v);

  Vector3Property m_CameraPosition;
  Vector3Property m_LookAtPosition;
  Vector3Property m_UpVector;
  FixedProperty m_ViewingAngle;
};

}  // namespace tessel7
