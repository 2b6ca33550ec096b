// GLESBaseCamera.cpp - the camera's update (a new transform chain for its subtree), its viewport
// and projection in the drawing pass, and the change flags that drive its matrices.
#include "tessel7/render/GLESBaseCamera.h"

#include <GLES/gl.h>

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/MatrixOps.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/scene/NodeTransform.h"
#include "tessel7/scene/RenderContext.h"

namespace tessel7 {

using ostrim::fixed;

namespace {

// Starts a fresh transform chain at the camera and sets up GL for what is drawn under it. Update
// builds view and projection, makes the world transform from the local transform and the view
// alone, without the enclosing world, and lists the camera for drawing ahead of its children.
// Render loads the viewport and projection when the list reaches it. Changes get to the matrices
// through two flags, which CalculateView and CalculateProjection test or lower; derived cameras
// supply the real calculations.
constexpr char16_t kViewLeft[] = u"View Left";
constexpr char16_t kViewRight[] = u"View Right";
constexpr char16_t kViewTop[] = u"View Top";
constexpr char16_t kViewBottom[] = u"View Bottom";
constexpr char16_t kClippingStart[] = u"Clipping Start";
constexpr char16_t kClippingEnd[] = u"Clipping End";
constexpr char16_t kViewport[] = u"Viewport";

}  // namespace

SwigTypeInfo* GLESBaseCamera::s_pvSwigType = nullptr;

// The bottom is negative because y grows upwards in the view: its lower edge lies 640 units below
// zero, while the viewport's height is a plain 640 pixels.
GLESBaseCamera::GLESBaseCamera()
    : m_ViewRight(fixed::FromInt(480)),
      m_ViewBottom(fixed::FromInt(-640)),
      m_ClippingStart(fixed::FromInt(-1)),
      m_ClippingEnd(fixed::FromInt(1)),
      m_Viewport(RectF(fixed(), fixed(), fixed::FromInt(480), fixed::FromInt(640))),
      m_Projection(Matrix4::m_Identity),
      m_View(Matrix4::m_Identity) {
  AddTypeTag(*this, u"GLESBaseCamera");
  RegisterProperties();
}

// The pending flags travel with the matrices, so a copy taken between a change and its rebuild
// still rebuilds. Properties are registered again because the list holds pointers to the members
// of one object.
GLESBaseCamera::GLESBaseCamera(const GLESBaseCamera& other)
    : Node(other),
      m_ViewLeft(other.m_ViewLeft),
      m_ViewRight(other.m_ViewRight),
      m_ViewTop(other.m_ViewTop),
      m_ViewBottom(other.m_ViewBottom),
      m_ClippingStart(other.m_ClippingStart),
      m_ClippingEnd(other.m_ClippingEnd),
      m_Viewport(other.m_Viewport),
      m_Projection(other.m_Projection),
      m_View(other.m_View),
      m_bProjectionChanged(other.m_bProjectionChanged),
      m_bViewChanged(other.m_bViewChanged) {
  RegisterProperties();
}

GLESBaseCamera::~GLESBaseCamera() {
  EndLife();  // unloading fires the script's onUnload
  // A derived destructor that has already unloaded clears the loaded flag, which skips this step.
  // The qualified call fits the moment: the derived part no longer exists here.
  if (IsLoaded()) {
    GLESBaseCamera::OnUnload();
    SetLoaded(false);
  }
}

void GLESBaseCamera::RegisterProperties() {
  PropertyList& properties = GetPropertyList();
  properties.Add(kViewLeft, &m_ViewLeft);
  properties.Add(kViewRight, &m_ViewRight);
  properties.Add(kViewTop, &m_ViewTop);
  properties.Add(kViewBottom, &m_ViewBottom);
  properties.Add(kClippingStart, &m_ClippingStart);
  properties.Add(kClippingEnd, &m_ClippingEnd);
  properties.Add(kViewport, &m_Viewport);
}

ostrim::SwigScriptObject GLESBaseCamera::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

void GLESBaseCamera::Update(UpdateContext& context) {
  // Held in locals so that each exit after SetCamera can put the enclosing camera back.
  Node* const enclosingCamera = context.GetCamera();
  ostrim::LifeFlag* const enclosingLife = context.GetCameraLife();
  if (!BeginUpdate(context)) return;

  context.SetCamera(this, Flag());
  const bool localChanged = IsTransformDirty();
  CalculateTransform();
  // Read before CalculateView lowers the flag; otherwise a changed view would not reach the world
  // transform.
  const bool viewChanged = m_bViewChanged;
  CalculateView();
  // Nodes that place native windows while they load or update (window sprites) need the projection
  // of this frame, the first one included; it is rebuilt again after the children for what they
  // changed.
  CalculateProjection();
  const bool dirty = localChanged || viewChanged;
  if (dirty) {
    Matrix4& world = MutableWorldTransform();
    world = GetLocalTransform();
    MultiplyInPlace(world, m_View);
  }
  const bool visible = CombineWithEnclosing(context, true);
  {
    UpdateContext::Frame level(context, &MutableWorldTransform(), MutableRenderOpacity(), visible, dirty);
    if (context.m_pDisplayList != nullptr) context.m_pDisplayList->push_back(this);
    if (LoadAndNotify()) UpdateChildren(context);
    // The camera's life can end while its children update, so from here on only locals and the
    // context are used.
    if (LifeEnded()) {
      context.SetCamera(enclosingCamera, enclosingLife);
      return;
    }
  }
  CalculateProjection();
  context.SetCamera(enclosingCamera, enclosingLife);
  // What follows this subtree belongs to the enclosing camera again. Listing that camera once more
  // makes its Render reload its own viewport and projection.
  if (enclosingCamera != nullptr && context.m_pDisplayList != nullptr)
    context.m_pDisplayList->push_back(enclosingCamera);
}

void GLESBaseCamera::Render(RenderContext* context) {
  // What was drawn before the projection changes is drawn with the projection it was drawn with.
  QuadBatch::FlushPending();
  const RectF& viewport = m_Viewport.Get();
  int height = viewport.height.ToInt();
  if (height == 0) {
    Debug::Trace(u"ooxxoo Prevent divied by zero ooxxoo\n");
    height = 1;
  }
  const int x = viewport.x.ToInt();
  // GL counts y from the bottom edge. A 640-high viewport at y 0 on an 800-high surface gets 0 +
  // 800 - 640 = 160, which places it against the top.
  const int y = viewport.y.ToInt() + context->GetHeight() - height;
  const int width = viewport.width.ToInt();
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  if (cache.glViewport(x, y, width, height)) ::glViewport(x, y, width, height);
  // glLoadMatrixx replaces whichever matrix is selected, so the projection has to be selected
  // first.
  cache.glMatrixMode(GL_PROJECTION);
  GLfixed matrix[16];
  ToGLMatrix(m_Projection, matrix);
  glLoadMatrixx(matrix);
  QuadBatch::SetProjection(m_Projection);
}

void GLESBaseCamera::OnLoad() {
  Node::OnLoad();
  for (FixedProperty* property :
       {&m_ViewLeft, &m_ViewRight, &m_ViewTop, &m_ViewBottom, &m_ClippingStart, &m_ClippingEnd})
    property->changed.ConnectMember(this, &GLESBaseCamera::OnProjectionChange);
  // Changes made while the handlers were not connected raised no flag, so both are raised here to
  // rebuild from the current values.
  m_bProjectionChanged = true;
  m_bViewChanged = true;
}

void GLESBaseCamera::OnUnload() {
  for (FixedProperty* property :
       {&m_ViewLeft, &m_ViewRight, &m_ViewTop, &m_ViewBottom, &m_ClippingStart, &m_ClippingEnd})
    property->changed.DisconnectMember(this, &GLESBaseCamera::OnProjectionChange);
  Node::OnUnload();
}

// The base view is constant: m_View keeps its value and only the flag is lowered.
void GLESBaseCamera::CalculateView() { m_bViewChanged = false; }

}  // namespace tessel7
