// TileLayout.h - the grid layout of a list: equal cells filled in rows (vertical) or in columns
// (horizontal), only the cells the viewport shows realized, an optional selection node kept over
// the selected item, keys and focus moving through the grid, and built-in scrolling with a glide
// that slows by a friction factor per millisecond and a settling animation that brings an
// overscrolled list back into range.
//
// Layout coordinates have x to the right and y downward from the viewport's top-left corner; the
// item nodes live in the list's space, where y grows upward, so a cell whose top is at t sits at
// node y = -t. A cell side of 0 stands for the viewport's side. Scene and script values are
// sanitized before use: a viewport side that is negative or not finite counts as 0, and a cell
// side that is negative or not finite stops a pass as a zero one does.
//
// The scroll offset is kept in double precision, and a pass works from the line the offset is in,
// so that the float geometry of its steps holds small numbers even a million rows down. Script
// handlers run inside the pass (hooks, item and generator events); one that finalizes or replaces
// the layout ends the pass, and an item a handler removed is not touched again. A pass realizes at
// most as many items as can be on screen at 8 pixels an item, however small the cells are, and
// DisableVirtualization realizes every item only of a list no longer than that (it says once when
// either cut a pass).
//
// The layout owns none of the objects it points to; the owner finalizes it before destroying it.
// The derived path layouts and the album's layout replace the virtual steps of the pass. UI thread
// only.
#pragma once

#include "tessel7/lists/IListLayout.h"
#include "tessel7/lists/IRealizedItemCallback.h"
#include "tessel7/lists/ScrollGlide.h"
#include "tessel7/script/SwigScriptObject.h"

struct SwigTypeInfo;

namespace tessel7 {

class Node;

class TESSEL7_API TileLayout : public IListLayout, public IRealizedItemCallback, public ScrollGlide {
 public:
  TileLayout();
  TileLayout(const TileLayout& other);
  ~TileLayout() override;

  // IListLayout.
  bool IsInitialized() override;
  void Initialize(IItemGenerator* generator, IItemHost* host) override;
  void Finalize() override;
  int GetIndexAtPoint(float x, float y) override;

  // ILayout.
  void PerformLayout() override;
  void UpdateItems(UpdateContext& context) override;
  bool GetAllowScrollToEnd() override;
  void SetAllowScrollToEnd(bool allow) override;
  void ResetScrolling() override;
  bool SupportsRelativeScrolling() override;
  void ApplyScrollDelta(Vector3F delta) override;
  bool SupportsAbsoluteScrolling() override;
  Vector3F GetScrollOffset() override;
  void SetScrollOffset(Vector3F offset) override;
  Vector3F GetMaxScrollOffset() override;
  bool SupportsMomentum() override;
  void ApplyMomentum(Vector3F velocity) override;
  Vector3F GetMomentum() override;
  void ClearMomentum() override;
  void EnableMomentum() override;
  void DisableMomentum() override;
  bool IsScrolling() override;
  bool SupportsSnapping() override;
  void EnableSnapping() override;
  void DisableSnapping() override;
  bool AcceptsFocus() override;
  bool AcceptFocus(FocusMovedDirection::Value direction) override;
  void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) override;
  bool ProcessKey(KeyboardEvent::Value event, Key& key) override;
  using ILayout::JumpToIndex;
  void JumpToIndex(unsigned index, ListAlignment::Value alignment, ListAlignmentOptions::Value options) override;
  void JumpToFirstVisible() override;
  int GetVisibleHeadIndex() override;
  int GetVisibleCount() override;
  int GetItemCount() override;
  bool GetDisableVirtualization() override;
  void SetDisableVirtualization(bool disable) override;
  int GetScrollPos() override;
  int GetAllItemsHeight() override;
  int GetViewportHeight() override;

  // The replaceable steps, in their slot order.
  ostrim::SwigScriptObject GetScriptObject() override;
  // The size of the whole grid for the viewport; (0, 0, 0) without items or with a zero cell.
  virtual Vector3F GetExtent(Vector3F viewport);
  // Places the node at the cell of the index and shows it when its vertical extent meets the
  // viewport (or it has the focus).
  virtual void ArrangeItem(unsigned index, Node* node, const Vector3F& viewport, const Vector3F& offset,
                           const Vector3F& cell, unsigned rows, unsigned columns, bool immediate);
  // Sets the node's position; `immediate` and the rest are for layouts that animate.
  virtual void SetItemPosition(unsigned index, Node* node, const Vector3F& viewport, const Vector3F& offset,
                               const Vector3F& cell, unsigned rows, unsigned columns, const Vector3F& position,
                               bool immediate);
  // The node drawn over the selected item, moved into the list view's children. The list view
  // itself, or a node that holds it, is refused (the selection stays as it was).
  virtual void SetSelectionNode(Node* node);
  virtual Node* GetSelectionNode();
  virtual bool GetBringSelectedIntoView();
  virtual void SetBringSelectedIntoView(bool bring);
  virtual bool GetDisableScrollClamping();
  virtual void SetDisableScrollClamping(bool disable);
  virtual bool GetRenderSelectionFirst();
  virtual void SetRenderSelectionFirst(bool first);
  // The node position of the index's cell without scrolling; (0, 0, 0) past the count or without
  // a generator.
  virtual Vector3F CalculateItemPosition(unsigned index);
  virtual void RealizeRange(unsigned head, unsigned count, const Vector3F& viewport, const Vector3F& offset,
                            const Vector3F& cell, unsigned rows, unsigned columns);
  virtual void RequestLayout();
  virtual bool RequiresLayout();
  // The part of the viewport whose items are realized; the whole viewport here.
  virtual void GetRealizedViewport(Vector3F& origin, Vector3F& size);
  virtual void CalculateVisibleIndices(const Vector3F& origin, const Vector3F& size, const Vector3F& offset,
                                       unsigned rows, unsigned columns, const Vector3F& cell, unsigned count,
                                       int& head, int& visible);

  void RealizedItemCallback(unsigned index, IListItem* item, bool flag, void* context) override;

  // The pass while the scroll library is in use and the list has its instance (PerformLayout runs
  // it then; without an instance the list scrolls by itself, since nothing else would bring it back
  // from beyond an end): the library's positions replace the built-in motion, rows are snapped to
  // and animated jumps run through it.
  void PerformLayout2();
  // The index whose row a list coming to rest should snap to; false without an instance, for a
  // horizontal grid, while it moves too fast, or without items.
  bool CalculateTargetSnap(unsigned& index);

  void SetItemSize(float x, float y, float z);
  void SetItemSize(Vector3F size);
  Vector3F GetItemSize() const { return m_ItemSize; }
  void SetOrientation(Orientation::Value orientation);
  Orientation::Value GetOrientation() const { return m_Orientation; }
  void SetScrollBehavior(ScrollBehavior::Value behavior);
  ScrollBehavior::Value GetScrollBehavior() const { return m_ScrollBehavior; }
  ostrim::detail::ILuaEvent& GetExtendHideSelector() { return ExtendHideSelector; }

  // The host's viewport with sides that are negative or not finite as 0; (0, 0, 0) without a host.
  Vector3F GetViewport();
  // The cell size for the viewport: a side of 0 takes the viewport's.
  Vector3F CalculateItemSize(const Vector3F& viewport);
  void CalculateRowsAndColumns(const Vector3F& viewport, const Vector3F& cell, unsigned count, unsigned& rows,
                               unsigned& columns);
  Vector3F CalculateItemPosition(unsigned index, const Vector3F& viewport, const Vector3F& origin,
                                 const Vector3F& cell, unsigned rows, unsigned columns);
  void ConnectGeneratorEvents(IItemGenerator* generator);
  void DisconnectGeneratorEvents(IItemGenerator* generator);
  void OnItemsAdded(int index, int count);
  void OnItemsRemoved(int index, int count);
  void OnItemsReplaced(int index, int count);
  void OnItemsMoved(int from, int to, int count);
  void OnCollectionReset();
  void Reset() { OnCollectionReset(); }
  void OnSelectionChanged(int previous, int index);
  void ShowSelectionNode(int index);
  void HideSelectionNode();
  bool FocusIndex(int index);
  void CalcHeight();

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  ostrim::SelectorHook<Node> ExtendShowSelector;
  ostrim::SelectorHook<Node> ExtendHideSelector;
  // The generator and the host the layout is bound to, each while it lives: a script may bind a
  // layout to a generator and a list it does not belong to, and delete either while the layout
  // lives. A host lives as long as its node.
  IItemGenerator* Generator() const { return m_pGenerator.get(); }
  IItemHost* Host() const { return m_HostNode ? m_pHost : nullptr; }

  bool m_Initialized = false;
  ostrim::WeakLink<IItemGenerator> m_pGenerator;
  IItemHost* m_pHost = nullptr;  // read through Host()
  ostrim::WeakLink<Node> m_HostNode;
  Orientation::Value m_Orientation = Orientation::Vertical;
  Vector3F m_ItemSize{0, 0, 0};
  Vector3F m_LastViewport{0, 0, 0};
  ScrollOffset m_ScrollOffset;
  bool m_AllowScrollToEnd = false;
  bool m_RequiresLayout = true;
  int m_VisibleHeadIndex = 0;
  int m_VisibleCount = 0;
  ostrim::WeakLink<Node> m_SelectionNode;  // not owned: a script may delete it
  ScrollBehavior::Value m_ScrollBehavior = ScrollBehavior::Normal;
  bool m_MomentumEnabled = true;
  bool m_BringSelectedIntoView = true;
  bool m_DisableScrollClamping = false;
  bool m_VirtualizationDelayed = false;
  bool m_DisableVirtualization = false;
  bool m_RenderSelectionFirst = true;
  unsigned m_BoundsSaid = 0;  // the bounds on a pass that cut it, said once
  int m_AllItemsHeight = 0;
  bool m_LibraryAnimating = false;
  bool m_LibraryAnimationRequested = false;
  float m_LibraryDirection = 0;
  bool m_LibraryCorrected = false;
  bool m_SnappingEnabled = false;
  bool m_Snapping = false;
  float SnapDelta = 10.0f;
  float MinSnapMomentum = 10.0f;
  float MinDistanceMultiplier = 2.5f;
  float MinSnapVelocity = 0.3f;

  // The library's speed for an animated jump, in its units, times the jump's direction.
  static constexpr float kLibraryJumpSpeed = 2.5f;

 private:
  struct PassRecord;
  struct ScrollGeometry;
  // Sets the line a pass's positions count from, for the length of the pass.
  class BaseLine {
   public:
    BaseLine(unsigned& line, unsigned value) : m_line(line) { m_line = value; }
    ~BaseLine() { m_line = 0; }
    BaseLine(const BaseLine&) = delete;
    BaseLine& operator=(const BaseLine&) = delete;

   private:
    unsigned& m_line;
  };
  // The row and column of the index's cell.
  void Cell(unsigned index, unsigned rows, unsigned columns, double& row, double& column) const;

  unsigned m_BaseLine = 0;  // in a pass: the line its positions count from
  static void Assert(const char16_t* expression, int line);
  // Viewport, cell, rows and columns for the current host and generator; false when the cell has
  // a side of 0 or there are no items.
  bool Geometry(ScrollGeometry& geometry);
  ScrollOffset MaxScroll(const ScrollGeometry& geometry) const;
  // The scroll range for the current host and generator; (0, 0, 0) without items or with a zero cell.
  ScrollOffset PreciseMaxScroll();
  // SetScrollOffset in double precision.
  void MoveTo(const ScrollOffset& offset);
  void AdvanceScrolling(const ScrollOffset& max);
  // Steps 2 to 11 of the pass; the scrolling step follows the library or runs the built-in motion.
  void Pass(bool library);
  // The scrolling step of the library pass.
  void FollowLibrary(const Vector3F& viewport, float maxY);
  // The library's limits from the content height, the viewport height and the position.
  void SetLibraryLimits();
  // Stops a scrolling instance and lets it report its last positions.
  void StopLibrary();
  void ResetGlide();
  // Disconnects from the generator and forgets it and the host.
  void Unbind();
  void DelayVirtualization();
  void EnableVirtualization();
  bool FocusVisible(bool last);
};

}  // namespace tessel7
