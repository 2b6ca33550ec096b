// GLESPerspectiveCamera.cpp - the eye's view, the perspective projection and the ray hit tests.
#include "tessel7/render/GLESPerspectiveCamera.h"

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/render/MatrixOps.h"
#include "tessel7/scene/NodeTransform.h"

namespace tessel7 {

using ostrim::fixed;

namespace {

// Gives the base camera an eye that looks at a target, a perspective projection, and hit tests by
// ray. CalculateView and CalculateProjection run from the base Update when a property has raised
// their flag. A hit test turns the screen point into a ray through the near and far planes and
// tries it against the two triangles of a quad. Since the base Update folds the view into the
// world transforms of the subtree, corners and ray meet in eye space and the view is not applied
// again.
constexpr char16_t kCameraPosition[] = u"Camera Position";
constexpr char16_t kLookAtPosition[] = u"Look At Position";
constexpr char16_t kUpVector[] = u"Up Vector";
constexpr char16_t kViewingAngle[] = u"Viewing Angle";

constexpr fixed kOne = fixed::FromInt(1);
constexpr fixed kTwo = fixed::FromInt(2);
// Degrees to radians, in 16.16.
constexpr fixed kRadiansPerDegree = fixed::FromRaw(1144);

Vector3 Difference(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

SwigTypeInfo* GLESPerspectiveCamera::s_pvSwigType = nullptr;

GLESPerspectiveCamera::GLESPerspectiveCamera()
    : m_CameraPosition(Vector3(fixed(), fixed(), -kOne)),
      m_UpVector(Vector3(fixed(), kOne, fixed())),
      m_ViewingAngle(fixed::FromInt(45)) {
  SetTypeName(GetType());
  AddTypeTag(*this, u"GLESPerspectiveCamera");
  // These replace the base camera's range of -1 to 1. The near distance scales the extents in
  // CalculateProjection, so it must not be zero.
  m_ClippingStart.Set(ostrim::FixedFromFloat(0.1f));
  m_ClippingEnd.Set(fixed::FromInt(100));
  RegisterProperties();
}

GLESPerspectiveCamera::GLESPerspectiveCamera(const GLESPerspectiveCamera& other)
    : GLESBaseCamera(other),
      m_CameraPosition(other.m_CameraPosition),
      m_LookAtPosition(other.m_LookAtPosition),
      m_UpVector(other.m_UpVector),
      m_ViewingAngle(other.m_ViewingAngle) {
  SetTypeName(GetType());
  RegisterProperties();
}

GLESPerspectiveCamera::~GLESPerspectiveCamera() {
  EndLife();  // unloading fires the script's onUnload
  // Unloads while this class's properties still exist to be disconnected. Lowering the loaded flag
  // keeps the base destructor from unloading a second time.
  if (IsLoaded()) {
    GLESPerspectiveCamera::OnUnload();
    SetLoaded(false);
  }
}

void GLESPerspectiveCamera::RegisterProperties() {
  // The casts give the braced list a single element type, since the properties are of different
  // classes.
  for (PropertyBase* animatable : {static_cast<PropertyBase*>(&m_CameraPosition),
                                   static_cast<PropertyBase*>(&m_LookAtPosition),
                                   static_cast<PropertyBase*>(&m_UpVector), static_cast<PropertyBase*>(&m_ViewingAngle)})
    animatable->SetAnimatable(true);
  PropertyList& properties = GetPropertyList();
  properties.Add(kCameraPosition, &m_CameraPosition);
  properties.Add(kLookAtPosition, &m_LookAtPosition);
  properties.Add(kUpVector, &m_UpVector);
  properties.Add(kViewingAngle, &m_ViewingAngle);
}

ostrim::SwigScriptObject GLESPerspectiveCamera::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

void GLESPerspectiveCamera::OnLoad() {
  // The base call raises both flags, so view and projection are built from the current values
  // whatever changed while unloaded.
  GLESBaseCamera::OnLoad();
  for (Vector3Property* property : {&m_CameraPosition, &m_LookAtPosition, &m_UpVector})
    property->changed.ConnectMember(this, &GLESPerspectiveCamera::OnViewChange);
  // The angle enters only the projection, so it leaves the view flag alone.
  m_ViewingAngle.changed.ConnectMember(this, &GLESPerspectiveCamera::OnProjectionChange);
}

void GLESPerspectiveCamera::OnUnload() {
  for (Vector3Property* property : {&m_CameraPosition, &m_LookAtPosition, &m_UpVector})
    property->changed.DisconnectMember(this, &GLESPerspectiveCamera::OnViewChange);
  m_ViewingAngle.changed.DisconnectMember(this, &GLESPerspectiveCamera::OnProjectionChange);
  GLESBaseCamera::OnUnload();
}

void GLESPerspectiveCamera::CalculateProjection() {
  if (!m_bProjectionChanged) return;
  // Lowered before the checks: an empty volume is traced once per change rather than at every
  // update, and the last usable projection stays until a property changes again.
  m_bProjectionChanged = false;
  const fixed l = m_ViewLeft.Get(), r = m_ViewRight.Get();
  const fixed t = m_ViewTop.Get(), b = m_ViewBottom.Get();
  const fixed n = m_ClippingStart.Get(), f = m_ClippingEnd.Get();
  if (r == l || b == t || f == n) {
    Debug::Trace(u"tessel7 - 3D Camera: empty view volume, projection kept\n");
    return;
  }
  // Must follow the check for b == t, which would divide by zero. With the default view this is
  // 480 / -640 = -0.75, and the negative sign carries over to xmax and m[0].
  const fixed aspect = (r - l) / (b - t);
  const fixed angle = m_ViewingAngle.Get();
  // The angle is taken from the view axis to the edge, not across the whole view. At 45 degrees
  // the tangent is about 1, so a near distance of 0.1 gives a ymax of about 0.1.
  const fixed ymax = n * ostrim::FixedTan(angle * kRadiansPerDegree);
  const fixed xmax = ymax * aspect;
  // FixedTan(0) lands a few units off zero, so a zero angle is caught by the angle itself.
  if (angle == fixed() || xmax == fixed() || ymax == fixed()) {
    Debug::Trace(u"tessel7 - 3D Camera: empty field of view, projection kept\n");
    return;
  }
  Matrix4& p = m_Projection;
  // The entries not written here have to be zero already, as they are in the identity the base
  // constructor sets. The defaults give about -1.333 here and 1 in m[5].
  p.m[0] = (kTwo * n) / (kTwo * xmax);
  p.m[5] = (kTwo * n) / (kTwo * ymax);
  p.m[2] = fixed();
  p.m[6] = fixed();
  p.m[10] = -(f + n) / (f - n);
  // The product 2 * f * n has to stay inside the 16.16 range, below 32768. The defaults give 2 *
  // 100 * 0.1 = 20.
  p.m[11] = -(kTwo * f * n) / (f - n);
  p.m[14] = -kOne;
  p.m[15] = fixed();
}

void GLESPerspectiveCamera::CalculateView() {
  if (!m_bViewChanged) return;
  const Vector3& position = m_CameraPosition.Get();
  // Eye and target must differ, and the up vector must not be parallel to the line between them,
  // or there is no direction to normalize.
  const Vector3 forward = Difference(m_LookAtPosition.Get(), position).Normalize();
  const Vector3 side = Vector3::CrossProduct(forward, m_UpVector.Get()).Normalize();
  // The cross product of two perpendicular unit vectors has unit length already, so it needs no
  // Normalize.
  const Vector3 up = Vector3::CrossProduct(side, forward);
  Matrix4 rotation = Matrix4::m_Identity;
  // The rows are the eye's axes, with forward negated because the eye looks along -z. From (0, 0,
  // -1) towards the origin with +y up, side is (-1, 0, 0); the negative m[0] of the default
  // projection turns x round again.
  const Vector3 rows[3] = {side, up, Vector3(-forward.x, -forward.y, -forward.z)};
  for (int row = 0; row < 3; ++row) {
    rotation.m[4 * row] = rows[row].x;
    rotation.m[4 * row + 1] = rows[row].y;
    rotation.m[4 * row + 2] = rows[row].z;
  }
  m_View = rotation;
  MultiplyInPlace(m_View, TranslationMatrix(Vector3(-position.x, -position.y, -position.z)));
  m_bViewChanged = false;
}

Vector2 GLESPerspectiveCamera::TranslateToViewportCoordinates(const Point& point) {
  // Flips y, since Unproject expects it to grow upwards: in a viewport 640 high, a point at y 40
  // becomes 600.
  return Vector2{fixed::FromInt(point.x), m_Viewport.Get().height - fixed::FromInt(point.y)};
}

// Maps a window position back through projection and model. x, y and z are first brought to -1..1,
// so x 240 in a viewport 480 wide gives 0, z 0 is the near plane and z 1 the far one. It returns
// false, with out unchanged, for an empty viewport, a matrix without an inverse or a w of zero.
bool GLESPerspectiveCamera::Unproject(const Vector3& window, const Matrix4& model, const Matrix4& projection,
                                      const RectF& viewport, Vector3& out) {
  if (viewport.width == fixed() || viewport.height == fixed()) return false;
  Matrix4 m = projection;
  MultiplyInPlace(m, model);
  Matrix4 inverse;
  if (!Invert(m, inverse)) return false;
  const fixed in[4] = {kTwo * (window.x - viewport.x) / viewport.width - kOne,
                       kTwo * (window.y - viewport.y) / viewport.height - kOne, kTwo * window.z - kOne, kOne};
  fixed result[4];
  for (int row = 0; row < 4; ++row) {
    fixed sum;
    for (int k = 0; k < 4; ++k) sum += inverse.m[4 * row + k] * in[k];
    result[row] = sum;
  }
  if (result[3] == fixed()) return false;
  const fixed reciprocal = kOne / result[3];
  out = Vector3(result[0] * reciprocal, result[1] * reciprocal, result[2] * reciprocal);
  return true;
}

// Möller-Trumbore test, in float because products of small 16.16 differences lose too many digits.
// u runs along a to b and v along a to c. A zero determinant means the ray is parallel to the
// plane; its sign is not tested, so both faces can be hit. t is signed and left to the caller.
bool GLESPerspectiveCamera::RayTriangleIntersect(const Vector3& origin, const Vector3& direction, const Vector3& a,
                                                 const Vector3& b, const Vector3& c, float& t, float& u, float& v) {
  const Vector3F dir(direction);
  const Vector3F e1(Difference(b, a));
  const Vector3F e2(Difference(c, a));
  const Vector3F pv = Vector3F::CrossProduct(dir, e2);
  const float det = Vector3F::DotProduct(e1, pv);
  if (det == 0.0f) return false;
  const float inverse = 1.0f / det;
  const Vector3F s(Difference(origin, a));
  u = Vector3F::DotProduct(s, pv) * inverse;
  if (u < 0.0f || u > 1.0f) return false;
  const Vector3F qv = Vector3F::CrossProduct(s, e1);
  v = Vector3F::DotProduct(dir, qv) * inverse;
  if (v < 0.0f || u + v > 1.0f) return false;
  t = Vector3F::DotProduct(e2, qv) * inverse;
  return true;
}

bool GLESPerspectiveCamera::HitCorners(const Point& point, const Vector3 corners[4], int* u, int* v) {
  const RectF& viewport = m_Viewport.Get();
  const Vector2 at = TranslateToViewportCoordinates(point);
  // The left and lower limits belong to the viewport, the opposite ones do not.
  if (at.x < viewport.x || at.x >= viewport.x + viewport.width || at.y < viewport.y ||
      at.y >= viewport.y + viewport.height)
    return false;
  Vector3 nearPoint, farPoint;
  // The model is the identity because the corners already contain the view.
  if (!Unproject(Vector3(at.x, at.y, fixed()), Matrix4::m_Identity, m_Projection, viewport, nearPoint) ||
      !Unproject(Vector3(at.x, at.y, kOne), Matrix4::m_Identity, m_Projection, viewport, farPoint))
    return false;
  const Vector3 direction = Difference(farPoint, nearPoint).Normalize();
  float t = 0, fu = 0, fv = 0;
  // Corners are ordered top-left, bottom-left, top-right, bottom-right. Starting from corner 0, u
  // runs along the width and v down the height.
  if (RayTriangleIntersect(nearPoint, direction, corners[0], corners[2], corners[1], t, fu, fv)) {
    if (u != nullptr && v != nullptr) {
      *u = ostrim::FixedFromFloat(fu).raw();
      *v = ostrim::FixedFromFloat(fv).raw();
    }
    return true;
  }
  // This half starts from the opposite corner, so both coordinates run backwards. A point three
  // quarters along each side has fu = fv = 0.25 and is reported as 0.75, in raw 16.16.
  if (RayTriangleIntersect(nearPoint, direction, corners[3], corners[1], corners[2], t, fu, fv)) {
    if (u != nullptr && v != nullptr) {
      *u = (kOne - ostrim::FixedFromFloat(fu)).raw();
      *v = (kOne - ostrim::FixedFromFloat(fv)).raw();
    }
    return true;
  }
  return false;
}

bool GLESPerspectiveCamera::Intersection(const Point& point, Node* node, int* u, int* v) {
  if (node == nullptr) return false;
  Vector3 corners[4];
  node->GetBounds(corners);
  for (Vector3& corner : corners) corner = TransformPoint(node->GetWorldTransform(), corner);
  return HitCorners(point, corners, u, v);
}

bool GLESPerspectiveCamera::Intersection(const Point& point, Node*, const Matrix4& transform,
                                         const platform::window::Rect& rectangle, int* u, int* v) {
  const fixed width = fixed::FromInt(rectangle.right - rectangle.left);
  // Negative for a rectangle whose y grows downwards: top 0 and bottom 50 give -50, which lies
  // below the origin in the node's upward y.
  const fixed height = fixed::FromInt(rectangle.top - rectangle.bottom);
  Vector3 corners[4] = {Vector3(), Vector3(fixed(), height, fixed()), Vector3(width, fixed(), fixed()),
                        Vector3(width, height, fixed())};
  for (Vector3& corner : corners) corner = TransformPoint(transform, corner);
  return HitCorners(point, corners, u, v);
}

}  // namespace tessel7
