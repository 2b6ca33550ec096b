// Node.h - the visual element of the scene tree.
// A node is a scene-graph object with a transform built from "Position", "Rotation" (degrees about
// x, y and z), "Scale" and "Center" (the pivot of rotation and scale; with "Position Centering" the
// centre itself lands on "Position"), an "Opacity" in percent that multiplies down the tree, an
// ordered list of child nodes (drawing order; owned), pointer events, and named focus neighbours
// ("Up Focus Name" ...) looked up in its name index. Every drawable type derives from it; a node
// itself draws nothing.
//
// Each update rebuilds the local transform when a transform property changed, the world transform
// (parent's world x local) along changed paths only, the render opacity (opacity / 100 times the
// parent's) and the effective visibility; it appends the node to the pass's display list and, when
// the node is visible, not transparent and takes input, registers it with the movie for the pointer
// events it has slots for. All in 16.16 fixed point.
//
// Input: the movie offers pointer buttons, moves and completed swipes to the nodes registered by
// the last update, keys to the focused object and raw gesture messages to the gesture listeners.
// A button down fires onMouseDown and, when the point hits the node through the camera that last
// drew it, onPress, which captures the pointer (the pressed flag) and writes the auto-test line
// "[Auto Test] ObjectName = %s, tick count(%d)\n" to the debug output; a button up fires onMouseUp
// and ends a capture with onRelease (inside) or onReleaseOutside (outside). Keys fire onKeyDown or
// onKeyUp (whose script slots keep still while the script global "LuaNavigatedOut" holds a string
// or a number), then move the focus with the arrow keys, then bubble to the ancestors. A slot that
// sets its handled flag stops the movie from offering the input further. Any slot may detach or
// retire the node it belongs to: the node then stops working on that input at once.
#pragma once

#include <memory>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Matrix4.h"
#include "tessel7/foundation/Point.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/foundation/Vector4F.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/KeyboardEvent.h"
#include "tessel7/scene/MirroredProperty.h"
#include "tessel7/scene/MouseButton.h"
#include "tessel7/scene/MouseButtonEvent.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/scene/Vector3Property.h"
#include "tessel7/scene/WMMessage.h"
#include "tessel7/script/LuaSlot.h"
#include "tessel7/script/out_param.h"

namespace tessel7 {

class GLESBaseCamera;
class Movie;
class RenderContext;

class TESSEL7_API Node : public SceneGraphObject {
 public:
  // Pointer events that a slot may mark as handled.
  using HandledEvent = ostrim::event<void (*)(ostrim::SwigScriptObject, out_param<bool>)>;
  // Key events, whose script slots keep still while the state is navigated out.
  using KeySignature = void (*)(ostrim::SwigScriptObject, Key&, out_param<bool>);
  using KeyEvent = ostrim::event<KeySignature, 0, ostrim::LuaSlot<KeySignature, ostrim::LuaSlotGuard::NavigatedOut>>;
  // Raw gesture messages; scripts receive the message record, then the handled flag.
  using GestureEvent = ostrim::event<void (*)(const WMMessage&, out_param<bool>)>;

  Node();
  // Every member built empty, both matrices zero; nothing copied or registered.
  Node(const Node& other);
  ~Node() override;

  static const char16_t* GetType() { return u"Node"; }

  void Update(UpdateContext& context) override;
  void OnLoad() override;
  void OnUnload() override;
  bool InternalOnDetached() override;
  void UnregisterScriptInstance() override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // "Focusable", visible along the whole chain, and not being detached.
  bool AcceptsFocus() override;
  SceneGraphObject* GetLeftFocus() override;
  SceneGraphObject* GetRightFocus() override;
  SceneGraphObject* GetUpFocus() override;
  SceneGraphObject* GetDownFocus() override;

  virtual void Render(RenderContext* context);
  // Asks for the memory that Render reads (Prefetch.h), for the loops that draw many nodes.
  virtual void PrefetchForRender() const;
  void PrefetchForUpdate() const override;
  virtual void GetBounds(Vector3 corners[4]);
  virtual void GetBounds(RectF& bounds);
  // A slot on any pointer event.
  virtual bool HandlesMouse();
  // A slot on onReleaseOutside or onMouseUp.
  virtual bool HandlesSwipe();
  // A slot on onQuenroGesture.
  virtual bool HandlesGesture();

  // Input from the movie; each returns whether a slot set its handled flag. Button events other
  // than Down and Up are ignored; a node whose input is disabled (here or above) lets go of its
  // capture and handles nothing.
  virtual bool ProcessMouseButton(MouseButtonEvent::Value event, MouseButton::Value button, const Point& point);
  // onMouseMove, and onRollOver / onRollOut as the point enters and leaves the node (tested only
  // when one of them has a slot).
  virtual void ProcessMouseMove(MouseButton::Value button, const Point& point);
  // A completed swipe ends a press as a release outside, without a hit test.
  virtual bool ProcessSwipeComplete(Key& key, const Point& point);
  // The key events, ProcessKeyPreFocus, the arrow keys' focus movement, then the ancestors.
  bool ProcessKey(KeyboardEvent::Value event, Key& key) override;
  // onQuenroGesture, whether or not input is enabled.
  virtual bool ProcessQuenroGesture(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam);
  // Taken between the key events and the focus movement by kinds that use keys themselves.
  virtual bool ProcessKeyPreFocus(KeyboardEvent::Value event, Key& key);
  // Whether the point lies on the node, through the camera that drew it last; never without one.
  bool HitTest(const Point& point);
  // first := the node's origin on the screen of its camera ((-1, -1) without one); second :=
  // (-1, -1). Kinds with an extent give both corners.
  virtual void GetScreenCoordinate(Point& first, Point& second);
  virtual void PlayAll();
  virtual void StopAll();
  virtual void SetFrameAll(int frame);
  // Rebuilds the local transform when a transform property changed since the last build.
  virtual void CalculateTransform();
  virtual int GetFirstVisibleIndex();
  virtual int GetTotalVisibleCount();
  // With automatic testing on: "Obj Instance name=%s rect=%s " appended to the movie's auto-test
  // text and written to the debug output; the argument is not used. Whether testing was on.
  virtual bool DumpData(unsigned index);
  // "left top right bottom" of the screen corners, the task bar's height added to both tops; empty
  // when the node has no screen position.
  virtual Bstrlib::BString GetScreenCoordinateForAutoTest();

  const std::vector<Node*>& GetChildren() const { return m_Children; }
  ostrim::fixed GetRenderOpacity() const { return m_RenderOpacity; }
  const Matrix4& GetWorldTransform() const { return m_WorldTransform; }
  const Matrix4& GetLocalTransform() const { return m_LocalTransform; }
  // The camera that drew the node last; null before any did and once it has gone.
  GLESBaseCamera* GetCamera() const { return m_Camera.get(); }

  Vector3Property& GetPosition() { return m_Position; }
  Vector3Property& GetRotation() { return m_Rotation; }
  Vector3Property& GetScale() { return m_Scale; }
  Vector3Property& GetCenter() { return m_Center; }
  FixedProperty& GetOpacity() { return m_Opacity; }
  BoolProperty& GetPositionCentering() { return m_PositionCentering; }

  bool GetFocusable() const { return m_Focusable.Get(); }
  void SetFocusable(bool focusable) { m_Focusable.Set(focusable); }
  Bstrlib::BString GetFocusUpName() const { return m_UpFocusName.Get(); }
  void SetFocusUpName(Bstrlib::BString name) { m_UpFocusName.Set(name); }
  Bstrlib::BString GetFocusDownName() const { return m_DownFocusName.Get(); }
  void SetFocusDownName(Bstrlib::BString name) { m_DownFocusName.Set(name); }
  Bstrlib::BString GetFocusLeftName() const { return m_LeftFocusName.Get(); }
  void SetFocusLeftName(Bstrlib::BString name) { m_LeftFocusName.Set(name); }
  Bstrlib::BString GetFocusRightName() const { return m_RightFocusName.Get(); }
  void SetFocusRightName(Bstrlib::BString name) { m_RightFocusName.Set(name); }

  // Moves a child to the end of the drawing order (on top) or to its start; false for a node that
  // is not a child.
  bool MoveAssetToEnd(Node* child);
  bool MoveAssetToBeginning(Node* child);
  // The children's script objects, in order.
  std::vector<ostrim::SwigScriptObject> GetLuaNodes();
  bool IsAutoTestEnable();
  void OnDumpData();
  void SetMouseCapture(bool capture) { m_bPressed = capture; }
  bool IsPressed() const { return m_bPressed; }

  ostrim::detail::ILuaEvent* GetOnPress() { return &Input().onPress; }
  ostrim::detail::ILuaEvent* GetOnRelease() { return &Input().onRelease; }
  ostrim::detail::ILuaEvent* GetOnReleaseOutside() { return &Input().onReleaseOutside; }
  ostrim::detail::ILuaEvent* GetOnRollOver() { return &Input().onRollOver; }
  ostrim::detail::ILuaEvent* GetOnRollOut() { return &Input().onRollOut; }
  ostrim::detail::ILuaEvent* GetOnMouseDown() { return &Input().onMouseDown; }
  ostrim::detail::ILuaEvent* GetOnMouseMove() { return &Input().onMouseMove; }
  ostrim::detail::ILuaEvent* GetOnMouseUp() { return &Input().onMouseUp; }
  ostrim::detail::ILuaEvent* GetOnKeyDown() { return &Input().onKeyDown; }
  ostrim::detail::ILuaEvent* GetOnKeyUp() { return &Input().onKeyUp; }
  ostrim::detail::ILuaEvent* GetOnQuenroGesture() { return &Input().onQuenroGesture; }

  // For the movie: the node is listed in that movie's input lists (set by every add), or in none
  // (null). A node destroyed while listed takes itself out of them.
  void SetListingMovie(Movie* movie) { m_pListingMovie = movie; }
  Movie* GetListingMovie() const { return m_pListingMovie; }

  static SwigTypeInfo* s_pvSwigType;

 protected:
  // The pointer, key and gesture events. Most nodes have no slot on any of them, so they are made
  // the first time one is asked for (Input), and until then the frame's test of whether the node
  // takes input reads one pointer.
  struct InputEvents {
    HandledEvent onPress;
    HandledEvent onRelease;
    HandledEvent onReleaseOutside;
    ScriptEvent onRollOver;
    ScriptEvent onRollOut;
    ScriptEvent onMouseDown;
    ScriptEvent onMouseMove;
    ScriptEvent onMouseUp;
    KeyEvent onKeyDown;
    KeyEvent onKeyUp;
    GestureEvent onQuenroGesture;
  };
  // The node's events, made when first asked for.
  InputEvents& Input();

 private:
  friend struct FrameLayoutCheck;  // the scene tests hold the layout described here to account

  Movie* m_pListingMovie = nullptr;  // here so that the block below begins a cache line

 protected:
  // First, side by side with the block that opens the private members, what every frame's update
  // and drawing read of each node (PrefetchForUpdate and PrefetchForRender ask for both as one).
  // The block is two cache lines long. In an object of a scene's arena, which begins a line
  // (SceneArena.h), it begins one too, as the members before it fill whole lines: a change to
  // them changes the frame's memory traffic.
  std::unique_ptr<InputEvents> m_pInput;  // null until an event is asked for
  bool m_bPressed = false;
  bool m_bRolledOver = false;

  // A point of the node's own space on the screen, through its camera's projection and viewport
  // (the viewport's origin not added); (-1, -1) without a camera or when the point has no finite
  // place on the screen.
  void ComputeCoordinate(const Vector4F& point, Point& out);
  // The screen points of the node's origin and of (width, -height): the corners of a box that
  // reaches right and down from the origin.
  void ComputeBoxCoordinates(int32_t width, int32_t height, Point& first, Point& second);

  // The steps every kind of node's update begins with: records the camera of the pass, advances
  // the animations and checks the frame span, unloading outside it. False when the update ends
  // there.
  bool BeginUpdate(UpdateContext& context);
  // The render opacity and the effective visibility under the enclosing frame; without its own
  // opacity the node takes the enclosing render opacity (1.0 at the root). Returns the visibility.
  bool CombineWithEnclosing(const UpdateContext& context, bool ownOpacity);
  // The node level of the update: the world transform rebuilt when the node's own transform or
  // the enclosing one changed, the render opacity and visibility combined, the node appended to
  // the display list, and the level's frame opened for the children (closed when the returned
  // frame goes).
  UpdateContext::Frame EnterNodeLevel(UpdateContext& context);
  // Loads once and fires the per-update event; false when a script deleted the node meanwhile.
  bool LoadAndNotify();
  void MarkTransformDirty() { m_bTransformDirty = true; }
  bool IsTransformDirty() const { return m_bTransformDirty; }
  void ClearTransformDirty() { m_bTransformDirty = false; }
  Matrix4& MutableWorldTransform() { return m_WorldTransform; }
  ostrim::fixed* MutableRenderOpacity() { return &m_RenderOpacity; }

 private:
  void ConnectTransformSlots();
  void DisconnectTransformSlots();
  SceneGraphObject* FindNeighbour(const StringProperty& name);

  // The rest of the frame's block that the protected members above begin.
  ostrim::fixed m_RenderOpacity;
  ostrim::fixed m_OpacityValue;  // kept by m_Opacity (MirroredProperty.h)
  bool m_bTransformDirty = true;
  ostrim::WeakLink<GLESBaseCamera> m_Camera;  // not owned: a script may delete it, or move the node
  std::vector<Node*> m_Children;
  Matrix4 m_WorldTransform;

  Vector3Property m_Position;
  Vector3Property m_Rotation;
  Vector3Property m_Scale;
  Vector3Property m_Center;
  MirroredProperty<FixedProperty, ostrim::fixed> m_Opacity;
  BoolProperty m_PositionCentering;
  BoolProperty m_Focusable;
  StringProperty m_UpFocusName;
  StringProperty m_DownFocusName;
  StringProperty m_LeftFocusName;
  StringProperty m_RightFocusName;
  Matrix4 m_LocalTransform;
};

}  // namespace tessel7

// The record of the script class of a node variable handed to handlers ("out_paramNodep"), one per
// process.
template <>
TESSEL7_API SwigTypeInfo* out_param<tessel7::Node*>::s_pvSwigType;
