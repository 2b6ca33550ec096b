// ListViewBase.h - a scene node that shows a scrolling list whose items are made on demand.
// The list view owns an item generator (entries of a collection become item nodes built from a
// library component) and a layout (which items exist, where they stand, how the list scrolls). It
// hosts the items as its children, hands the frame's update to the layout, forwards scrolling,
// focus and keys to it, and draws a thin indicator bar at one edge over its items showing which
// part of the list is visible. One template over the generator and layout interfaces serves the
// random-access list (ListView) and the sequential one (SequentialListView).
//
// A generator or layout belongs to one list view at a time: one given to another list view is
// refused with a trace. One replaced or removed is finalized and retired at once (its script
// handles fail from then on) and freed at the next safe point (DeferredDelete.h), so an operation of
// its own that a handler replaced it from never finds it freed. The kept script handles are cleared
// with their objects, so GetGenerator and GetLayout never hand out a deleted object. UI thread only.
#pragma once

#include <optional>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/CharacterReference.h"
#include "tessel7/scene/ColorProperty.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/IntProperty.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/Vector3Property.h"
#include "tessel7/script/SwigScriptObject.h"

namespace tessel7 {

class IItemGenerator;
class ILayout;
class IListLayout;
class ISequentialItemGenerator;
class ISequentialListLayout;

template <class Generator, class Layout>
class ListViewBase : public Node, public IItemHost {
 public:
  using VisibilityEvent = ostrim::event<void (*)(bool)>;

  // The behaviour numbers of the scroll physics that the indicator bar looks at.
  static constexpr int kBehaviorPanning = 4;
  static constexpr int kBehaviorFlicking = 6;
  // "The Offset of Indicator Bar" that stands for the viewport's width.
  static constexpr int kOffsetAtViewportWidth = 32767;

  ListViewBase();
  ~ListViewBase() override;
  ListViewBase(const ListViewBase&) = delete;
  ListViewBase& operator=(const ListViewBase&) = delete;

  static const char16_t* GetType() { return u"ListViewBase"; }

  // Node.
  bool OnAttached(ObjectContext context) override;
  void Update(UpdateContext& context) override;
  void UpdateChildren(UpdateContext& context) override;
  bool InternalOnDetached() override;
  bool Load(DeserializerNodePtr& node, Movie* movie) override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) override;
  bool NotifyChildOrphaningFocus(SceneGraphObject* child, SceneGraphObject* focused) override;
  bool AcceptsFocus() override;
  bool AcceptFocus(FocusMovedDirection::Value direction) override;
  void Render(RenderContext* context) override;
  // (0, 0, 0), (0, -height, 0), (width, 0, 0), (width, -height, 0).
  void GetBounds(Vector3 corners[4]) override;
  void GetBounds(RectF& bounds) override;
  void GetScreenCoordinate(Point& first, Point& second) override;
  bool ProcessKeyPreFocus(KeyboardEvent::Value event, Key& key) override;
  int GetFirstVisibleIndex() override;
  int GetTotalVisibleCount() override;
  bool DumpData(unsigned index) override;

  // Forwarded to an initialized layout (see the .cpp for what each does without one).
  virtual bool FocusItems();
  // A pass now; asked for by the work of a list (a handler of an item's creation, destruction or
  // update, or of a layout pass), it is left to the list's next update, which is said once.
  virtual void ForceLayout();
  virtual void ApplyScrollDelta(Vector3F delta);
  virtual void ApplyMomentum(Vector3F velocity);
  virtual Vector3F GetMomentum();
  virtual void ClearMomentum();
  virtual void EnableMomentum();
  virtual void DisableMomentum();
  virtual bool IsScrolling();
  virtual float GetVerticalScrollOffset();
  virtual void SetVerticalScrollOffset(float y);
  virtual float GetHorizontalScrollOffset();
  virtual void SetHorizontalScrollOffset(float x);
  virtual void JumpToIndex(int index);
  virtual void JumpToFirstVisible();
  // The index under a screen point, through the camera that drew the list; -1 outside it, before
  // any camera drew it and once that camera has gone.
  virtual int GetIndexAtMousePoint(float x, float y);
  // The index under a point of the list's own space (y upward from its top-left corner), or -1.
  virtual int GetIndexAtPoint(float x, float y);

  // IItemHost.
  void HostItem(Node* item) override;
  void UnhostItem(Node* item) override;
  Vector3F GetViewport() override;
  Node* GetHostObject() override { return this; }
  void RequestUpdate() override;
  // Null while the list view belongs to no movie.
  CThreadDispatcher* GetDispatcher() override;

  // The list view takes ownership; giving the current one again does nothing.
  void SetGenerator(Generator* generator);
  void SetLayout(Layout* layout);
  Generator* GetGeneratorObject() const { return m_Generator; }
  Layout* GetLayoutObject() const { return m_Layout; }
  ostrim::SwigScriptObject GetGenerator() const { return m_GeneratorScriptObject; }
  ostrim::SwigScriptObject GetLayout() const { return m_LayoutScriptObject; }
  bool HasGenerator() const { return m_GeneratorScriptObject.object != nullptr; }
  bool HasLayout() const { return m_LayoutScriptObject.object != nullptr; }
  bool HasComponent() const { return m_Component.IsInitialized(); }
  CharacterReference<ComponentClipCharacter>& GetComponent() { return m_Component; }
  // The local library of the movie owning the component, and the component's id; "" and -1 after
  // a trace without a component.
  Bstrlib::BString GetComponentLibraryName();
  int GetComponentLibraryID();

  bool GetAllowScrollToEnd() const { return m_AllowScrollToEnd; }
  void SetAllowScrollToEnd(bool allow);
  int GetMouseBehavior() const { return m_MouseBehavior; }
  void SetMouseBehavior(int behavior) { m_MouseBehavior = behavior; }
  int GetIndicatorBarOffset() const { return m_IndicatorBarOffset.Get(); }
  void SetIndicatorBarOffset(int offset) { m_IndicatorBarOffset.Set(offset); }
  bool IndicatorBarVisibility() const { return m_IndicatorBarVisible; }

  Vector3Property& GetViewportProperty() { return Viewport; }
  BoolProperty& GetEnableIndicatorBar() { return m_EnableIndicatorBar; }
  ColorProperty& GetIndicatorBorderColor() { return m_IndicatorBorderColor; }
  ColorProperty& GetIndicatorColor() { return m_IndicatorColor; }
  IntProperty& GetIndicatorBorderWidth() { return m_IndicatorBorderWidth; }
  IntProperty& GetBarOpacityOnStop() { return m_BarOpacityOnStop; }
  BoolProperty& GetAutoHideIndicatorBar() { return m_AutoHideIndicatorBar; }
  BoolProperty& GetDisplayIndicatorOnPan() { return m_DisplayIndicatorOnPan; }

  // The eight vertices (x, y, z; 16.16) and colours (r, g, b, a) of the bar as the latest frame drew
  // them: the track first, then the thumb.
  const int32_t (&GetBarVertices() const)[24] { return m_BarVertices; }
  const uint8_t (&GetBarColours() const)[32] { return m_BarColours; }

  VisibilityEvent OnIndicatorBarVisibility;

  static SwigTypeInfo* s_pvSwigType;

 protected:
  Vector3Property Viewport;

 private:
  bool HasInitializedLayout() { return m_Layout != nullptr && m_Layout->IsInitialized(); }
  // The movie of the list view, also while OnAttached runs before the context is stored.
  Movie* HostMovie();
  void InitializeGenerator(Movie* movie);
  void ListenToGenerator(Generator* generator, bool on);
  // Keeps the object for after the replacement under way, if there is one.
  template <class Object>
  bool Queue(Object* object, std::optional<Object*>& next);
  void ApplyQueued();
  void OnCollectionChanged(int, int) {}
  void OnCollectionMoved(int, int, int) {}
  void OnCollectionReset() {}
  // Records the object as this list view's; false, after a trace, when it is another's.
  template <class Object>
  bool Claim(Object* object);
  // Lets the object go: retired now, freed at the next safe point.
  template <class Object>
  void Release(Object* object);
  bool AssertLayoutScrolls(bool (ILayout::*supports)(), int line);
  void HideIndicatorBar();
  // Whether the bar is drawn this frame; fires the visibility event on changes.
  bool DecideIndicatorBar(int count, bool scrolling);
  void BuildIndicatorBar(int count, int head, int visible, bool scrolling);
  void DrawIndicatorBar(int visible);

  bool m_AllowScrollToEnd = false;
  CharacterReference<ComponentClipCharacter> m_Component;
  Generator* m_Generator = nullptr;
  Layout* m_Layout = nullptr;
  ostrim::SwigScriptObject m_GeneratorScriptObject;
  ostrim::SwigScriptObject m_LayoutScriptObject;
  ostrim::WeakLink<SceneGraphObject> m_FocusChild;  // not owned: a script may delete it
  BoolProperty m_EnableIndicatorBar{false};
  ColorProperty m_IndicatorBorderColor{Color{255, 255, 255, 0}};
  ColorProperty m_IndicatorColor{Color{70, 70, 70, 255}};
  IntProperty m_IndicatorBorderWidth{5};
  IntProperty m_BarOpacityOnStop{255};
  BoolProperty m_AutoHideIndicatorBar{true};
  BoolProperty m_DisplayIndicatorOnPan{false};
  IntProperty m_IndicatorBarOffset{kOffsetAtViewportWidth};
  int m_RestVisibleCount = -1;
  int m_VisibleCount = -1;
  bool m_IndicatorBarVisible = false;
  int m_MouseBehavior = 0;
  int32_t m_BarVertices[24] = {};
  uint8_t m_BarColours[32] = {};
  Movie* m_pAttachingMovie = nullptr;  // set while OnAttached runs
  bool m_Setting = false;              // a generator or layout is being replaced
  unsigned m_BoundsSaid = 0;           // the list bounds that cut what it was asked, said once
  std::optional<Generator*> m_NextGenerator;  // set meanwhile, applied after
  std::optional<Layout*> m_NextLayout;
};

extern template class TESSEL7_API ListViewBase<IItemGenerator, IListLayout>;
extern template class TESSEL7_API ListViewBase<ISequentialItemGenerator, ISequentialListLayout>;

}  // namespace tessel7
