// GLESMask.cpp - the mask's update (its own place in the drawing order, twice), and the scissor
// rectangles it pushes and pops.
#include "tessel7/render/GLESMask.h"

#include <algorithm>

#include "tessel7/foundation/NameHash.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/scene/NodeTransform.h"
#include "tessel7/scene/RenderContext.h"

namespace tessel7 {

using ostrim::fixed;

namespace {

// Clips the drawing of its children to a rectangle. Update lists the mask before and after its
// children, so Render runs twice: the first call cuts the rectangle to the enclosing clip, pushes
// it on the context's stack and sets the scissor, and the second pops it and restores the one
// below. m_bPushed tells the two calls apart. In moving mode the rectangle follows the mask's own
// transform through m_ScreenRectangle; otherwise only the translation of the world transform
// shifts it.
constexpr char16_t kRectangle[] = u"Rectangle";
constexpr char16_t kFRectangle[] = u"FRectangle";

}  // namespace

SwigTypeInfo* GLESMask::s_pvSwigType = nullptr;

GLESMask::GLESMask() : m_MovingByPosition(false) {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
  PropertyList& properties = GetPropertyList();
  properties.Add(kRectangle, &m_Rectangle);
  properties.Add(kFRectangle, &m_FRectangle);
  MarkTransformDirty();
  const Rect& r = m_Rectangle.Get();
  // Written straight to value, before the handler is connected. Afterwards the link runs one way:
  // a change of FRectangle sets Rectangle, but a direct change of Rectangle is not carried back.
  // The handler stays until destruction, so this also works while the mask is unloaded.
  m_FRectangle.value = RectF(fixed::FromInt(r.x), fixed::FromInt(r.y), fixed::FromInt(r.width), fixed::FromInt(r.height));
  m_FRectangle.changed.ConnectMember(this, &GLESMask::OnFRectangleChange);
}

GLESMask::~GLESMask() {
  UnloadBeforeDestruction();
  m_FRectangle.changed.DisconnectMember(this, &GLESMask::OnFRectangleChange);
}

ostrim::SwigScriptObject GLESMask::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

void GLESMask::OnFRectangleChange(RectFProperty& rectangle) {
  const RectF& r = rectangle.Get();
  m_Rectangle.Set(Rect{r.x.ToInt(), r.y.ToInt(), r.width.ToInt(), r.height.ToInt()});
}

void GLESMask::OnLoad() {
  Node::OnLoad();
  m_MovingByPosition.changed.ConnectMember(this, &GLESMask::MarkTransformDirty);
}

void GLESMask::OnUnload() {
  m_MovingByPosition.changed.DisconnectMember(this, &GLESMask::MarkTransformDirty);
  Node::OnUnload();
}

void GLESMask::Update(UpdateContext& context) {
  if (!BeginUpdate(context)) return;
  const bool moving = m_MovingByPosition.Get();
  UpdateContext::Frame* enclosing = context.m_pFrame;
  const Matrix4* enclosingWorld = enclosing != nullptr ? enclosing->world : nullptr;
  // A raised flag rebuilds the world transform in either mode (a mask attached or loaded under a
  // parent that no longer moves has no other cause to); only the moving mode takes the mask's own
  // position, rotation and scale into its local transform.
  const bool ownDirty = IsTransformDirty();
  if (moving)
    CalculateTransform();
  else
    ClearTransformDirty();
  const bool dirty = enclosing != nullptr ? enclosing->dirty || ownDirty : ownDirty;
  // A mask that is not moving and has no enclosing frame rebuilds at every update, dirty or not.
  if (dirty || (!moving && enclosing == nullptr)) {
    Matrix4& world = MutableWorldTransform();
    world = GetLocalTransform();
    if (enclosingWorld != nullptr) MultiplyInPlace(world, *enclosingWorld);
  }
  const bool visible = CombineWithEnclosing(context, moving);
  // Without moving mode the children fade with the parent's opacity directly, which is null when
  // there is no enclosing frame.
  ostrim::fixed* childOpacity = moving ? MutableRenderOpacity() : (enclosing != nullptr ? enclosing->opacity : nullptr);
  {
    UpdateContext::Frame level(context, &MutableWorldTransform(), childOpacity, visible, dirty);
    if (context.m_pDisplayList != nullptr) context.m_pDisplayList->push_back(this);
    if (!LoadAndNotify()) return;
    UpdateChildren(context);
    if (LifeEnded()) return;
    if (context.m_pDisplayList != nullptr) context.m_pDisplayList->push_back(this);
  }
  if (moving) {
    Point topLeft, bottomRight;
    GetScreenCoordinate(topLeft, bottomRight);
    // Assigned without a signal and then announced, so listeners hear of every moving update, even
    // when the rectangle stays the same.
    m_ScreenRectangle.value =
        Rect{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    m_ScreenRectangle.FireChanged();
  }
  // The next drawing pass has to begin with a push.
  m_bPushed = false;
}

void GLESMask::GetScreenCoordinate(Point& first, Point& second) {
  const Rect& r = m_Rectangle.Get();
  ComputeBoxCoordinates(r.width, r.height, first, second);
}

// Cuts {10, 10, 100, 50} by {50, 0, 100, 40} to {50, 10, 60, 30}: the right edge is min(110, 150)
// and the lower limit min(60, 40). Rectangles that miss each other give zero size at the first
// one's corner.
Rect GLESMask::Intersect(const Rect& rectangle, const Rect& enclosing) {
  Rect r = rectangle;
  r.width = std::max(r.width, 0);
  r.height = std::max(r.height, 0);
  const Rect& t = enclosing;
  if (t.x > r.x + r.width || t.x + t.width < r.x || t.y > r.y + r.height || t.y + t.height < r.y)
    return Rect{r.x, r.y, 0, 0};
  const int32_t x = std::max(r.x, t.x);
  const int32_t y = std::max(r.y, t.y);
  return Rect{x, y, std::max(std::min(r.x + r.width, t.x + t.width) - x, 0),
              std::max(std::min(r.y + r.height, t.y + t.height) - y, 0)};
}

void GLESMask::Render(RenderContext* context) {
  // The scissor is the batch's to set: what is drawn keeps the scissor it was drawn under.
  std::vector<Rect>& stack = context->GetRectangles();
  if (m_bPushed) {
    if (!stack.empty()) stack.pop_back();
    if (stack.empty()) {
      QuadBatch::SetScissor(QuadBatch::Scissor{});
    } else {
      // Each entry was cut to the one beneath it when it was pushed, so the top alone is the
      // complete clip.
      const Rect& top = stack.back();
      QuadBatch::SetScissor(QuadBatch::Scissor{true, top.x, top.y, top.width, top.height});
    }
    m_bPushed = false;
    return;
  }
  const int32_t height = context->GetHeight();
  const Rect& r = m_Rectangle.Get();
  Rect clip;
  if (m_MovingByPosition.Get()) {
    const Rect& s = m_ScreenRectangle.Get();
    clip = Rect{s.x + r.x, height - s.height - s.y - r.y, s.width, s.height};
  } else {
    const Matrix4& world = GetWorldTransform();
    const int32_t tx = world.m[3].ToInt();
    const int32_t ty = world.m[7].ToInt();
    // The scissor counts from the bottom, while r.y grows downwards. With height 800, ty -100 and
    // a rectangle at y 20 of height 50, the lower edge is 800 - 100 - 20 - 50 = 630.
    clip = Rect{tx + r.x, height + ty - r.y - r.height, r.width, r.height};
  }
  clip.width = std::max(clip.width, 0);
  clip.height = std::max(clip.height, 0);
  if (!stack.empty()) clip = Intersect(clip, stack.back());
  QuadBatch::SetScissor(QuadBatch::Scissor{true, clip.x, clip.y, clip.width, clip.height});
  // An empty clip is pushed too, so that the second call has its own entry to pop.
  stack.push_back(clip);
  m_bPushed = true;
}

}  // namespace tessel7
