// GLESOrthographicCamera.h - the camera of flat user interfaces (scene type "2D Camera"): an
// orthographic projection of its view volume, so with the defaults one scene unit is one pixel of a
// 480 x 640 viewport. Hit tests map the screen point into the node's own space through the inverse
// of its world transform and test it against the node's bounds, edges excluded.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/render/GLESBaseCamera.h"

namespace tessel7 {

class TESSEL7_API GLESOrthographicCamera : public GLESBaseCamera {
 public:
  GLESOrthographicCamera();
  GLESOrthographicCamera(const GLESOrthographicCamera& other);
  ~GLESOrthographicCamera() override;

  static const char16_t* GetType() { return u"2D Camera"; }

  ostrim::SwigScriptObject CreateScriptObject() override;
  // Hit when 0 < x < width and (top - bottom) < y < 0 in the rectangle's space; u = x / width,
  // v = y / (top - bottom).
  bool Intersection(const Point& point, Node* node, const Matrix4& transform, const platform::window::Rect& rectangle,
                    int* u, int* v) override;
  // Hit when the point falls strictly inside the node's bounding rectangle (which reaches down
  // from its y); u and v measured from its top-left corner, v growing downward.
  bool Intersection(const Point& point, Node* node, int* u, int* v) override;
  // x = viewport x + px + "View Left"; y = "View Top" - py - viewport y.
  Vector2 TranslateToViewportCoordinates(const Point& point) override;

  static SwigTypeInfo* s_pvSwigType;

 protected:
  void CalculateProjection() override;

 private:
  // The screen point in the space that the transform maps from; false when it can't be inverted.
  bool ToLocal(const Point& point, const Matrix4& transform, Vector2& local);
};

}  // namespace tessel7
