// Node.cpp - transforms, opacity, visibility, child order, focus neighbours and input of nodes.
#include "tessel7/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/render/GLESBaseCamera.h"
#include "tessel7/scene/AssetList.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/NodeTransform.h"

// Turns a scene node's properties into what drawing and input need on a given frame, and routes
// mouse, swipe, key and gesture events to script handlers. An update walks from parent to child: a
// node applies its animated properties, combines its matrix, opacity and visibility with the
// enclosing level in the context, joins the clip's display list, then updates its children against
// its own level. Loading connects the transform properties to a dirty flag, so matrices are
// rebuilt after a change and otherwise reused. Detaching takes the node out of the movie's
// listener lists and the clip's display list, which refer to it by pointer. Script handlers can
// end the node's life, so code that follows a callback checks for that before going on.
template <>
SwigTypeInfo* out_param<tessel7::Node*>::s_pvSwigType = nullptr;

namespace tessel7 {

using ostrim::fixed;

namespace {

// These strings are the keys under which the constructor registers the properties in the property
// list, so changing one changes the name a lookup has to use.
constexpr char16_t kPosition[] = u"Position";
constexpr char16_t kRotation[] = u"Rotation";
constexpr char16_t kScale[] = u"Scale";
constexpr char16_t kCenter[] = u"Center";
constexpr char16_t kOpacity[] = u"Opacity";
constexpr char16_t kPositionCentering[] = u"Position Centering";
constexpr char16_t kFocusable[] = u"Focusable";
constexpr char16_t kUpFocusName[] = u"Up Focus Name";
constexpr char16_t kDownFocusName[] = u"Down Focus Name";
constexpr char16_t kLeftFocusName[] = u"Left Focus Name";
constexpr char16_t kRightFocusName[] = u"Right Focus Name";

// Opacity is a percentage as a property but a 0 to 1 factor when rendering; kHundred converts
// between the two and kOne is the factor that changes nothing.
constexpr fixed kOne = fixed::FromInt(1);
constexpr fixed kHundred = fixed::FromInt(100);

}  // namespace

SwigTypeInfo* Node::s_pvSwigType = nullptr;

// Unit scale, opacity 100 and identity matrices mean that a node with no properties set keeps its
// own size and full opacity, and its world matrix is usable before the first update.
Node::Node()
    : m_RenderOpacity(kHundred),
      m_WorldTransform(Matrix4::m_Identity),
      m_Scale(Vector3(kOne, kOne, kOne)),
      m_Opacity(kHundred),
      m_PositionCentering(false),
      m_Focusable(false),
      m_LocalTransform(Matrix4::m_Identity) {
  // The mirror keeps a plain copy of the opacity, which CombineWithEnclosing reads on each update
  // in place of the property.
  m_Opacity.MirrorInto(&m_OpacityValue);
  AddTypeTag(*this, u"Node");
  PropertyList& properties = GetPropertyList();
  // Just these five are marked animatable; the centring switch, the focusable flag and the
  // neighbour names are registered below without it.
  for (PropertyBase* animatable : {static_cast<PropertyBase*>(&m_Position), static_cast<PropertyBase*>(&m_Rotation),
                                   static_cast<PropertyBase*>(&m_Scale), static_cast<PropertyBase*>(&m_Center),
                                   static_cast<PropertyBase*>(&m_Opacity)})
    animatable->SetAnimatable(true);
  properties.Add(kPosition, &m_Position);
  properties.Add(kRotation, &m_Rotation);
  properties.Add(kScale, &m_Scale);
  properties.Add(kCenter, &m_Center);
  properties.Add(kOpacity, &m_Opacity);
  properties.Add(kPositionCentering, &m_PositionCentering);
  properties.Add(kFocusable, &m_Focusable);
  properties.Add(kUpFocusName, &m_UpFocusName);
  properties.Add(kDownFocusName, &m_DownFocusName);
  properties.Add(kLeftFocusName, &m_LeftFocusName);
  properties.Add(kRightFocusName, &m_RightFocusName);
  SetEffectiveVisibility(true);
  RegisterAssetList(u"Node", &m_Children);
}

// The mirror target is an address inside the object, so a copy has to bind its property to its own
// field and not to the source's.
Node::Node(const Node& other) : SceneGraphObject(other) { m_Opacity.MirrorInto(&m_OpacityValue); }

// The order matters: the node leaves the tree first, then the movie's lists, then unloads while
// its properties still exist, and deletes its children last.
Node::~Node() {
  DetachBeforeDestruction();
  if (m_pListingMovie != nullptr) m_pListingMovie->ForgetListener(this);
  // Called from a destructor, OnUnload resolves to this class's version at the lowest; an override
  // in a derived class no longer runs here.
  if (IsLoaded()) {
    OnUnload();
    SetLoaded(false);
  }
  DeleteChildren(m_Children);
}

ostrim::SwigScriptObject Node::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

// Builds the local matrix in steps: centre to the origin, rotate, scale, move to the position,
// then add the centre back. Rotation and scale therefore pivot on the centre. It does nothing
// while the flag is clear, so a caller that needs to know about a change must read the flag first.
void Node::CalculateTransform() {
  if (!m_bTransformDirty) return;
  m_bTransformDirty = false;
  const Vector3& c = m_Center.Get();
  Vector3 p = m_Position.Get();
  // Cancels the centre added back at the end, so the position places the centre itself. With
  // centre x 10 and position x 100, the centre lands at 110 normally and at 100 with centring on.
  if (m_PositionCentering.Get()) p -= c;
  Matrix4& local = m_LocalTransform;
  local = TranslationMatrix(Vector3(-c.x, -c.y, -c.z));
  MultiplyInPlace(local, RotationMatrix(m_Rotation.Get()));
  MultiplyInPlace(local, ScaleMatrix(m_Scale.Get()));
  MultiplyInPlace(local, TranslationMatrix(p));
  MultiplyInPlace(local, TranslationMatrix(c));
}

// Returns false when the caller must not go on: updates are off, the node's life ended in a
// callback, or the frame is outside its span. Properties are updated before the span is tested, so
// animations are applied outside it too.
bool Node::BeginUpdate(UpdateContext& context) {
  if (!IsUpdateEnabled()) return false;
  // Only a camera sets itself in the context.
  if (!m_Camera.Holds(context.GetCameraLife()))
    m_Camera = ostrim::WeakLink<GLESBaseCamera>(static_cast<GLESBaseCamera*>(context.GetCamera()));
  const int frame = CurrentFrame();
  GetPropertyList().Update(context, frame, this);  // an animation's callback may retire the node
  if (LifeEnded()) return false;
  // The span includes its first frame and excludes its end: with an in frame of 10 and an end
  // frame of 20, the node is active on frames 10 to 19.
  if (frame < GetInFrame() || frame >= EndFrame()) {
    LeaveSpan(frame);
    return false;
  }
  return true;
}

// Stores the opacity and visibility that result from this node and the level above. With
// ownOpacity false the node's own opacity is left out and the enclosing factor passes through
// unchanged.
bool Node::CombineWithEnclosing(const UpdateContext& context, bool ownOpacity) {
  const UpdateContext::Frame* enclosing = context.m_pFrame;
  const fixed* enclosingOpacity = enclosing != nullptr ? enclosing->opacity : nullptr;
  if (ownOpacity) {
    // Opacity 50 becomes 0.5; under an enclosing factor of 0.5 the stored result is 0.25.
    m_RenderOpacity = fixed::Divide(m_OpacityValue, kHundred);
    if (enclosingOpacity != nullptr) m_RenderOpacity = m_RenderOpacity * *enclosingOpacity;
  } else {
    m_RenderOpacity = enclosingOpacity != nullptr ? *enclosingOpacity : kOne;
  }
  bool visible = GetVisible();
  // A hidden ancestor hides the whole branch: a node cannot make itself visible below one.
  if (enclosing != nullptr) visible = enclosing->visible && visible;
  SetEffectiveVisibility(visible);
  return visible;
}

// The short circuit keeps the update event from firing on a node whose load did not succeed.
bool Node::LoadAndNotify() { return LoadOnce() && FireOnUpdate(); }

// Computes the node's world state and returns the level its children combine with. The level holds
// pointers to this node's matrix and opacity, not copies, so the node must outlive it.
UpdateContext::Frame Node::EnterNodeLevel(UpdateContext& context) {
  // Read before CalculateTransform, which clears the flag; read afterwards, it would hide the
  // change from the world matrix and from the children.
  const bool ownDirty = m_bTransformDirty;
  CalculateTransform();
  UpdateContext::Frame* enclosing = context.m_pFrame;
  const bool dirty = enclosing != nullptr ? enclosing->dirty || ownDirty : ownDirty;
  // A change in an ancestor also forces a rebuild here, although the local matrix is still valid.
  // With nothing dirty, the world matrix of the last update stands.
  if (dirty) {
    m_WorldTransform = m_LocalTransform;
    if (enclosing != nullptr && enclosing->world != nullptr) MultiplyInPlace(m_WorldTransform, *enclosing->world);
  }
  const bool visible = CombineWithEnclosing(context, true);
  // Added before the children are updated, so a parent precedes them in the list and is drawn
  // beneath them. Hidden nodes are added as well; MovieClip::Render filters them out.
  if (context.m_pDisplayList != nullptr) context.m_pDisplayList->push_back(this);
  return UpdateContext::Frame(context, &m_WorldTransform, &m_RenderOpacity, visible, dirty);
}

void Node::Update(UpdateContext& context) {
  if (!BeginUpdate(context)) return;
  // Must stay in scope until UpdateChildren returns, since the children combine with this level.
  const UpdateContext::Frame level = EnterNodeLevel(context);
  if (!LoadAndNotify()) return;

  Movie* movie = GetMovie();
  // Tested after the load and update callbacks, which may have attached handlers or switched input
  // off, so the registration follows the handlers present now.
  if (m_RenderOpacity != fixed() && level.visible && movie != nullptr && IsInputEnabled()) {
    if (HandlesMouse()) {
      movie->AddMouseListener(this);
      movie->AddAutoTestObjList(this);
    }
    if (HandlesSwipe()) movie->AddSwipeListener(this);
    if (HandlesGesture()) movie->AddGestureListener(this);
  } else {
    // A node that is invisible, fully transparent or closed to input forgets a press in progress,
    // so a later button-up is not taken as its release.
    m_bPressed = false;
    m_bRolledOver = false;
  }
  UpdateChildren(context);
}

// Covers the five properties CalculateTransform reads. A new input to that matrix must be
// connected here and disconnected below, or changes to it leave a stale transform.
void Node::ConnectTransformSlots() {
  m_Position.changed.ConnectMember(this, &Node::MarkTransformDirty);
  m_Rotation.changed.ConnectMember(this, &Node::MarkTransformDirty);
  m_Scale.changed.ConnectMember(this, &Node::MarkTransformDirty);
  m_Center.changed.ConnectMember(this, &Node::MarkTransformDirty);
  m_PositionCentering.changed.ConnectMember(this, &Node::MarkTransformDirty);
}

void Node::DisconnectTransformSlots() {
  m_Position.changed.DisconnectMember(this, &Node::MarkTransformDirty);
  m_Rotation.changed.DisconnectMember(this, &Node::MarkTransformDirty);
  m_Scale.changed.DisconnectMember(this, &Node::MarkTransformDirty);
  m_Center.changed.DisconnectMember(this, &Node::MarkTransformDirty);
  m_PositionCentering.changed.DisconnectMember(this, &Node::MarkTransformDirty);
}

void Node::OnLoad() {
  SceneGraphObject::OnLoad();
  ConnectTransformSlots();
  // Changes made before the slots were connected were not reported through them, so the matrix is
  // marked for rebuilding.
  m_bTransformDirty = true;
}

void Node::OnUnload() {
  DisconnectTransformSlots();
  // Changes made while unloaded go unseen: the next load rebuilds the transform before it is used.
  m_bTransformDirty = true;
  m_OnUnload_Script.Fire(GetScriptObject());
}

// The movie and clip are looked up before the base class detaches the node, while they can still
// be reached from it.
bool Node::InternalOnDetached() {
  if (Movie* movie = GetMovie()) {
    movie->RemoveMouseListener(this);
    movie->RemoveSwipeListener(this);
    movie->RemoveGestureListener(this);
    movie->RemoveAutoTestObjList(this);
  }
  // The display list holds plain pointers. During an update the clip erases the entry at once;
  // otherwise it notes the node and purges the list before the next render.
  if (MovieClip* clip = GetMovieClip()) clip->LeaveDisplayList(this);
  return SceneGraphObject::InternalOnDetached();
}

void Node::UnregisterScriptInstance() {
  // Uses the pointer directly because Input() would allocate a set of events just to clear it.
  if (InputEvents* input = m_pInput.get()) {
    input->onPress.DisconnectAll();
    input->onRelease.DisconnectAll();
    input->onReleaseOutside.DisconnectAll();
    // These five share one event type, whose handlers receive just the script object; the press,
    // release and key events also carry a handled flag and are cleared one by one.
    for (ScriptEvent* event :
         {&input->onRollOver, &input->onRollOut, &input->onMouseDown, &input->onMouseMove, &input->onMouseUp})
      event->DisconnectAll();
    input->onKeyDown.DisconnectAll();
    input->onKeyUp.DisconnectAll();
  }
  SceneGraphObject::UnregisterScriptInstance();
}

bool Node::AcceptsFocus() { return m_Focusable.Get() && CalculateImmediateVisibility() && !IsDetaching(); }

// Returns null for an empty name, a node without a namespace, an unknown name or an object of
// another kind. The type test is what makes the cast below valid.
SceneGraphObject* Node::FindNeighbour(const StringProperty& name) {
  INamespace* space = GetNamespace();
  if (name.Get().length() == 0 || space == nullptr) return nullptr;
  Asset* found = nullptr;
  if (!space->FindObject(name, &found) || !found->TypeOf(u"SceneGraphObject")) return nullptr;
  return static_cast<SceneGraphObject*>(found);
}

SceneGraphObject* Node::GetLeftFocus() { return FindNeighbour(m_LeftFocusName); }
SceneGraphObject* Node::GetRightFocus() { return FindNeighbour(m_RightFocusName); }
SceneGraphObject* Node::GetUpFocus() { return FindNeighbour(m_UpFocusName); }
SceneGraphObject* Node::GetDownFocus() { return FindNeighbour(m_DownFocusName); }

void Node::Render(RenderContext*) {}

// Called by the clip's render loop for entries further ahead. The range runs from the render
// opacity to the last matrix element, so it relies on those members being declared in that order.
void Node::PrefetchForRender() const {
  Prefetch(this);
  PrefetchRange(&m_RenderOpacity, &m_WorldTransform.m[15]);
}

void Node::PrefetchForUpdate() const {
  SceneGraphObject::PrefetchForUpdate();
  PrefetchRange(&m_pInput, &m_WorldTransform.m[15]);
}

void Node::GetBounds(Vector3*) {}
void Node::GetBounds(RectF&) {}

// Projects a local point to whole screen pixels. The result stays (-1, -1) when there is no camera
// or the point has no usable place. Depth is not computed, since the screen position does not need
// it.
void Node::ComputeCoordinate(const Vector4F& point, Point& out) {
  out = Point{-1, -1};
  GLESBaseCamera* camera = GetCamera();
  if (camera == nullptr) return;
  Matrix4F m = ToFloat(m_WorldTransform);
  MultiplyInPlace(m, ToFloat(camera->GetProjectionMatrix()));
  const float* e = m.m;
  float x = e[0] * point.x + e[1] * point.y + e[2] * point.z + e[3] * point.w;
  float y = e[4] * point.x + e[5] * point.y + e[6] * point.z + e[7] * point.w;
  const float w = e[12] * point.x + e[13] * point.y + e[14] * point.z + e[15] * point.w;
  // The perspective divide is skipped for a zero w, which would otherwise give infinities or NaN.
  if (w != 0.0f) {
    x = x / w;
    y = y / w;
  }
  const RectF& viewport = camera->GetViewport().Get();
  // Maps -1..1 to pixels with y pointing down, halving the size as an integer. In an 800 by 480
  // viewport, (0, 0) gives 400.5 and 240.5, truncated to (400, 240), and y = 1 gives row 0.
  const float sx = static_cast<float>(viewport.width.ToInt() / 2) * (x + 1.0f) + 0.5f;
  const float sy = static_cast<float>(viewport.height.ToInt() / 2) * (1.0f - y) + 0.5f;
  // A point at infinity, or beyond what a screen coordinate holds, has no place on the screen.
  constexpr float kLimit = 2147483520.0f;
  // Written as a negated less-than so that NaN is rejected too; converting such a value to an
  // integer would be undefined.
  if (!(std::fabs(sx) < kLimit) || !(std::fabs(sy) < kLimit)) return;
  out = Point{static_cast<int32_t>(sx), static_cast<int32_t>(sy)};
}

void Node::GetScreenCoordinate(Point& first, Point& second) {
  ComputeCoordinate(Vector4F(0.0f, 0.0f, 0.0f, 1.0f), first);
  second = Point{-1, -1};
}

// Gives the coordinates as text with y shifted down by the height of the task bar, or by nothing
// when no such window is found. With a bar 26 pixels high, a first y of 50 is written as 76.
Bstrlib::BString Node::GetScreenCoordinateForAutoTest() {
  Point first{-1, -1};
  Point second;
  GetScreenCoordinate(first, second);
  // Either coordinate being -1 counts as having no position and yields an empty string.
  if (first.x == -1 || first.y == -1) return Bstrlib::BString();
  int32_t bar = 0;
  platform::window::Rect rect;
  const platform::window::Handle taskBar = platform::window::Find(u"HHTaskBar");
  if (taskBar && platform::window::GetRect(taskBar, &rect)) bar = rect.Height();
  return Bstrlib::BString(
      platform::FormatString(u"%d %d %d %d", first.x, first.y + bar, second.x, second.y + bar).c_str());
}

// Appends the node's name and coordinates to the movie's auto test text and echoes them to the
// debug output. Returns false, writing nothing, without a movie or with auto test off.
bool Node::DumpData(unsigned) {
  Movie* movie = GetMovie();
  if (movie == nullptr || !movie->IsAutoTestEnable()) return false;
  const Bstrlib::BString name = GetInstanceName();
  const Bstrlib::BString rect = GetScreenCoordinateForAutoTest();
  const std::u16string text =
      platform::FormatString(u"Obj Instance name=%s rect=%s ", name.CStr(), rect.CStr());
  movie->AppendAutoTestText(Bstrlib::BString(text.c_str()));
  platform::DebugOutput(text);
  return true;
}

void Node::OnDumpData() {
  if (IsAutoTestEnable()) DumpData(0);
}

// The event block is allocated on first use, so nodes without handlers carry just a null pointer.
// The Handles tests read that pointer directly and so do not allocate.
Node::InputEvents& Node::Input() {
  if (!m_pInput) m_pInput = std::make_unique<InputEvents>();
  return *m_pInput;
}

bool Node::HandlesMouse() {
  const InputEvents* input = m_pInput.get();
  return input != nullptr && (!input->onPress.empty() || !input->onRelease.empty() ||
                              !input->onReleaseOutside.empty() || !input->onRollOver.empty() ||
                              !input->onRollOut.empty() || !input->onMouseDown.empty() ||
                              !input->onMouseMove.empty() || !input->onMouseUp.empty());
}

// Asks about the two events ProcessSwipeComplete can fire, so the two methods must be kept in
// step.
bool Node::HandlesSwipe() {
  const InputEvents* input = m_pInput.get();
  return input != nullptr && (!input->onReleaseOutside.empty() || !input->onMouseUp.empty());
}

bool Node::HandlesGesture() { return m_pInput != nullptr && !m_pInput->onQuenroGesture.empty(); }

// A plain node passes the call down without changing anything of its own; a MovieClip below sets
// its own play state and passes the call on.
void Node::PlayAll() {
  for (Node* child : m_Children) child->PlayAll();
}

void Node::StopAll() {
  for (Node* child : m_Children) child->StopAll();
}

void Node::SetFrameAll(int frame) {
  for (Node* child : m_Children) child->SetFrameAll(frame);
}

// The box hangs down from the local origin, where y points up, hence the negated height: a 100 by
// 40 box is measured at (0, 0) and (100, -40).
void Node::ComputeBoxCoordinates(int32_t width, int32_t height, Point& first, Point& second) {
  ComputeCoordinate(Vector4F(0.0f, 0.0f, 0.0f, 1.0f), first);
  ComputeCoordinate(Vector4F(static_cast<float>(width), static_cast<float>(-height), 0.0f, 1.0f), second);
}

bool Node::HitTest(const Point& point) {
  GLESBaseCamera* camera = GetCamera();
  return camera != nullptr && camera->Intersection(point, this, nullptr, nullptr);
}

// The plain down and up events fire wherever the pointer is; press needs a hit, and release needs
// an earlier press. A press here with the button let go elsewhere gives onMouseUp and then
// onReleaseOutside. The result is what the press or release handler stored in handled.
bool Node::ProcessMouseButton(MouseButtonEvent::Value event, MouseButton::Value, const Point& point) {
  InputEvents& input = Input();
  if (!IsInputEnabled()) {
    m_bPressed = false;
    return false;
  }
  bool handled = false;
  if (event == MouseButtonEvent::Down) {
    input.onMouseDown.Fire(GetScriptObject());
    if (LifeEnded() || !HitTest(point)) return false;
    m_bPressed = true;
    // Fetched before onPress fires, because the handler may retire the node and the trace below
    // still needs the name.
    const Bstrlib::BString name = GetInstanceName();
    input.onPress.Fire(GetScriptObject(), out_param<bool>(&handled));
    platform::DebugOutput(platform::FormatString(u"[Auto Test] ObjectName = %s, tick count(%d)\n", name.CStr(),
                                                 static_cast<int>(platform::TickCount())));
  } else if (event == MouseButtonEvent::Up) {
    input.onMouseUp.Fire(GetScriptObject());
    if (LifeEnded()) return false;
    if (m_bPressed && (!input.onRelease.empty() || !input.onReleaseOutside.empty())) {
      if (HitTest(point)) {
        input.onRelease.Fire(GetScriptObject(), out_param<bool>(&handled));
        m_bPressed = false;
        return handled;
      }
      input.onReleaseOutside.Fire(GetScriptObject(), out_param<bool>(&handled));
      if (LifeEnded()) return handled;
    }
    m_bPressed = false;
  }
  return handled;
}

void Node::ProcessMouseMove(MouseButton::Value, const Point& point) {
  InputEvents& input = Input();
  if (!IsInputEnabled()) {
    m_bRolledOver = false;
    return;
  }
  // The hit test is skipped when no roll handler would use it. It is taken before onMouseMove
  // fires, so whatever that handler moves does not affect this event.
  const bool hit = (!input.onRollOver.empty() || !input.onRollOut.empty()) && HitTest(point);
  input.onMouseMove.Fire(GetScriptObject());
  if (LifeEnded()) return;
  if (!hit && m_bRolledOver) {
    // The flag changes before the event fires, so the handler sees the new state and nothing is
    // written to the node after a handler that may end its life.
    m_bRolledOver = false;
    input.onRollOut.Fire(GetScriptObject());
  } else if (hit && !m_bRolledOver) {
    m_bRolledOver = true;
    input.onRollOver.Fire(GetScriptObject());
  }
}

// Ends a press as if the button had gone up outside the node: there is no hit test and onRelease
// does not fire.
bool Node::ProcessSwipeComplete(Key&, const Point&) {
  InputEvents& input = Input();
  bool handled = false;
  input.onMouseUp.Fire(GetScriptObject());
  if (LifeEnded()) return false;
  if (m_bPressed && !input.onReleaseOutside.empty()) {
    input.onReleaseOutside.Fire(GetScriptObject(), out_param<bool>(&handled));
    if (LifeEnded()) return handled;
  }
  m_bPressed = false;
  return handled;
}

// Offers a key in turn to the script handlers, the pre-focus hook, focus movement and the base
// class, stopping at the first that handles it. Focus moves on key down alone.
bool Node::ProcessKey(KeyboardEvent::Value event, Key& key) {
  InputEvents& input = Input();
  bool handled = false;
  if (event == KeyboardEvent::Down)
    input.onKeyDown.Fire(GetScriptObject(), key, out_param<bool>(&handled));
  else if (event == KeyboardEvent::Up)
    input.onKeyUp.Fire(GetScriptObject(), key, out_param<bool>(&handled));
  if (handled) return true;
  if (LifeEnded()) return false;
  if (ProcessKeyPreFocus(event, key)) return true;
  if (LifeEnded()) return false;
  if (event == KeyboardEvent::Down) {
    SceneGraphObject* target = nullptr;
    FocusMovedDirection::Value direction = FocusMovedDirection::None;
    switch (key.Code) {
      case 0x25:
        target = FindFocusLeft();
        direction = FocusMovedDirection::Left;
        break;
      case 0x26:
        target = FindFocusUp();
        direction = FocusMovedDirection::Up;
        break;
      case 0x27:
        target = FindFocusRight();
        direction = FocusMovedDirection::Right;
        break;
      case 0x28:
        target = FindFocusDown();
        direction = FocusMovedDirection::Down;
        break;
      default:
        break;
    }
    if (target != nullptr) {
      // Moving focus can run scripts that retire this node, so its life is checked before the base
      // class is reached. A target that refuses focus leaves the key unhandled, and the base class
      // gets it.
      handled = target->Focus(direction);
      if (LifeEnded()) return handled;
    }
  }
  if (handled) return true;
  return SceneGraphObject::ProcessKey(event, key);
}

// Hook for derived classes to take a key before it moves focus; returning false lets ProcessKey
// carry on.
bool Node::ProcessKeyPreFocus(KeyboardEvent::Value, Key&) { return false; }

bool Node::ProcessQuenroGesture(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
  InputEvents& input = Input();
  bool handled = false;
  WMMessage record;
  record.hWnd = window;
  record.msg = message;
  record.wParam = wParam;
  record.lParam = lParam;
  input.onQuenroGesture.Fire(record, out_param<bool>(&handled));
  return handled;
}

int Node::GetFirstVisibleIndex() { return -1; }
int Node::GetTotalVisibleCount() { return -1; }

// Reorders the list alone: the child is neither detached nor attached again. Null or a node that
// is not a direct child gives false; a child already last still gives true.
bool Node::MoveAssetToEnd(Node* child) {
  auto found = std::find(m_Children.begin(), m_Children.end(), child);
  if (child == nullptr || found == m_Children.end()) return false;
  m_Children.erase(found);
  m_Children.push_back(child);
  return true;
}

bool Node::MoveAssetToBeginning(Node* child) {
  auto found = std::find(m_Children.begin(), m_Children.end(), child);
  if (child == nullptr || found == m_Children.end()) return false;
  m_Children.erase(found);
  // begin() is asked for again because the erase above invalidated the earlier iterators.
  m_Children.insert(m_Children.begin(), child);
  return true;
}

std::vector<ostrim::SwigScriptObject> Node::GetLuaNodes() { return KeptScriptObjects(m_Children); }

bool Node::IsAutoTestEnable() {
  Movie* movie = GetMovie();
  return movie != nullptr && movie->IsAutoTestEnable();
}

}  // namespace tessel7
