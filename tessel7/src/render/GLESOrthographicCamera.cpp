// GLESOrthographicCamera.cpp - the orthographic projection and the flat hit tests.
#include "tessel7/render/GLESOrthographicCamera.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "tessel7/foundation/Debug.h"
#include "tessel7/render/MatrixOps.h"

namespace tessel7 {

using ostrim::fixed;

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
  // The scales 2 / (r - l) and 2 / (t - b) are small: in 16.16 an 800-unit view gets 163 / 65536
  // for 163.84 / 65536, which maps the view onto all but its last 4 pixels (left black at the
  // bottom of a 480 x 800 screen). The projection is homogeneous (the drawing divides by w), so
  // every entry is taken k times over, w being k: k is the largest power of two up to 256 that
  // keeps each entry well inside the 16.16 range, and each entry is rounded once from its exact
  // value. The points it projects are those of the plain matrix, without the loss.
  const auto units = [](fixed value) { return value.raw() / 65536.0; };
  const double width = units(r) - units(l), height = units(t) - units(b), depth = units(f) - units(n);
  const double exact[7] = {2.0 / width,
                           2.0 / height,
                           -2.0 / depth,
                           1.0,
                           -(units(r) + units(l)) / width,
                           -(units(t) + units(b)) / height,
                           -(units(f) + units(n)) / depth};
  double largest = 0;
  for (const double entry : exact) largest = std::max(largest, std::fabs(entry));
  double k = 256;
  while (k > 1 && largest * k > 16384) k /= 2;
  const auto scaled = [k](double entry) {
    const double raw = std::clamp(entry * k * 65536, double(INT32_MIN), double(INT32_MAX));
    return fixed::FromRaw(static_cast<int32_t>(std::llround(raw)));
  };
  Matrix4& p = m_Projection;
  p = Matrix4();
  p.m[0] = scaled(exact[0]);
  p.m[5] = scaled(exact[1]);
  p.m[10] = scaled(exact[2]);
  p.m[15] = scaled(exact[3]);
  p.m[3] = scaled(exact[4]);
  p.m[7] = scaled(exact[5]);
  p.m[11] = scaled(exact[6]);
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
