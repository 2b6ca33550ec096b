// GLESOrthographicCamera.cpp - the orthographic projection and the flat hit tests.
#include "tessel7/GLESOrthographicCamera.h"

#include "tessel7/Debug.h"
#include "tessel7/MatrixOps.h"

namespace tessel7 {

using ostrim::fixed;

namespace {

constexpr fixed kTwo = fixed::FromInt(2);

}  // namespace

SwigTypeInfo* GLESOrthographicCamera::s_pvSwigType = nullptr;

GLESOrthographicCamera::GLESOrthographicCamera() {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
}

GLESOrthographicCamera::GLESOrthographicCamera(const GLESOrthographicCamera& other) : GLESBaseCamera(other) {
  SetTypeName(GetType());
}

GLESOrthographicCamera::~GLESOrthographicCamera() = default;

ostrim::SwigScriptObject GLESOrthographicCamera::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

void GLESOrthographicCamera::CalculateProjection() {
  if (!m_bProjectionChanged) return;
  m_bProjectionChanged = false;
  const fixed l = m_ViewLeft.Get(), r = m_ViewRight.Get();
  const fixed t = m_ViewTop.Get(), b = m_ViewBottom.Get();
  const fixed n = m_ClippingStart.Get(), f = m_ClippingEnd.Get();
  if (r == l || t == b || f == n) {
    Debug::Trace(u"tessel7 - 2D Camera: empty view volume, projection kept\n");
    return;
  }
  Matrix4& p = m_Projection;
  p = Matrix4();
  p.m[0] = kTwo / (r - l);
  p.m[5] = kTwo / (t - b);
  p.m[10] = -kTwo / (f - n);
  p.m[15] = fixed::FromInt(1);
  p.m[3] = -(r + l) / (r - l);
  p.m[7] = -(t + b) / (t - b);
  p.m[11] = -(f + n) / (f - n);
}

Vector2 GLESOrthographicCamera::TranslateToViewportCoordinates(const Point& point) {
  const RectF& viewport = m_Viewport.Get();
  return Vector2{viewport.x + fixed::FromInt(point.x) + m_ViewLeft.Get(),
                 m_ViewTop.Get() - fixed::FromInt(point.y) - viewport.y};
}

bool GLESOrthographicCamera::ToLocal(const Point& point, const Matrix4& transform, Vector2& local) {
  Matrix4 inverse;
  if (!Invert(transform, inverse)) return false;
  const Vector2 viewportPoint = TranslateToViewportCoordinates(point);
  const Vector3 mapped = TransformPoint(inverse, Vector3(viewportPoint.x, viewportPoint.y, fixed()));
  local = Vector2{mapped.x, mapped.y};
  return true;
}

bool GLESOrthographicCamera::Intersection(const Point& point, Node* node, int* u, int* v) {
  Vector2 local;
  if (node == nullptr || !ToLocal(point, node->GetWorldTransform(), local)) return false;
  RectF bounds;
  node->GetBounds(bounds);
  const bool hit = bounds.x < local.x && local.x < bounds.x + bounds.width && bounds.y + bounds.height < local.y &&
                   local.y < bounds.y;
  if (hit && u != nullptr && v != nullptr) {
    *u = ((local.x - bounds.x) / bounds.width).raw();
    *v = ((local.y - bounds.y) / bounds.height).raw();
  }
  return hit;
}

bool GLESOrthographicCamera::Intersection(const Point& point, Node*, const Matrix4& transform,
                                          const platform::window::Rect& rectangle, int* u, int* v) {
  Vector2 local;
  if (!ToLocal(point, transform, local)) return false;
  const fixed width = fixed::FromInt(rectangle.right - rectangle.left);
  const fixed heightDown = fixed::FromInt(rectangle.top - rectangle.bottom);
  const bool hit = fixed() < local.x && local.x < width && heightDown < local.y && local.y < fixed();
  if (hit && u != nullptr && v != nullptr) {
    *u = (local.x / width).raw();
    *v = (local.y / heightDown).raw();
  }
  return hit;
}

}  // namespace tessel7
