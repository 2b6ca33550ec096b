// SequentialLayout.h - the layout of a sequential list: the records of a sequential generator (items
// and group headers, each as tall as the generator says) stacked top to bottom. The layout never
// knows the list's total height: it keeps a window of consecutive records that covers the viewport,
// from the top of its head record (content y m_HeadTop) over m_WindowHeight pixels, grows and
// shrinks it one record at a time at either end as the list scrolls, and places every realized
// record relative to the head. Content y grows downward; y = 0 is the top of the record at which the
// run was started, and a record whose top is at t shows at node y = -(t - offset y).
//
// Scrolling is vertical: a glide with the tile layout's friction model, settling back when the list
// is pulled past its first or last record, and a newly focused record brought into view. While the
// scroll library is in use its instance drives the offset instead: it sees a virtual content of
// 10,000,000 pixels with the list starting in the middle (offset y = m_ScrollBase + its position),
// and is handed the list back when it carries it past an end. Records
// without a node (a script-driven generator that made no item) are skipped by placement, focus and
// hit testing. The window holds at most as many records as can be on screen at 8 pixels a record,
// however small they are, and DisableVirtualization holds every record only of a list no longer
// than that (it says once when either cut a pass). The offset and the window are kept in double precision. A pass runs the generator's
// hooks and handlers; one that finalizes or replaces the layout ends it. The layout owns none of
// the objects it points to; the owner finalizes it before destroying it. The class is not
// exported: scripts make it. UI thread only.
#pragma once

#include "tessel7/lists/ISequentialListLayout.h"
#include "tessel7/lists/ScrollGlide.h"
#include "tessel7/script/SwigScriptObject.h"

struct SwigTypeInfo;

namespace tessel7 {

class Node;

class TESSEL7_API SequentialLayout : public ISequentialListLayout, private ScrollGlide {
 public:
  SequentialLayout() = default;
  // A layout that goes while bound (a script let go of one it bound itself) leaves its generator's
  // events.
  ~SequentialLayout() override;

  // ISequentialListLayout.
  bool IsInitialized() override { return m_Initialized; }
  void Initialize(ISequentialItemGenerator* generator, IItemHost* host) override;
  void Finalize() override;
  int GetRealizedIndexAtPoint(float x, float y) override;

  // ILayout.
  void PerformLayout() override;
  void UpdateItems(UpdateContext& context) override;
  bool GetAllowScrollToEnd() override { return m_AllowScrollToEnd; }
  void SetAllowScrollToEnd(bool allow) override;
  void ResetScrolling() override;
  bool SupportsRelativeScrolling() override { return true; }
  void ApplyScrollDelta(Vector3F delta) override;
  bool SupportsAbsoluteScrolling() override { return false; }
  Vector3F GetScrollOffset() override { return m_ScrollOffset.ToFloat(); }
  void SetScrollOffset(Vector3F offset) override;
  Vector3F GetMaxScrollOffset() override;
  bool SupportsMomentum() override { return true; }
  void ApplyMomentum(Vector3F velocity) override;
  Vector3F GetMomentum() override { return m_Momentum; }
  void ClearMomentum() override;
  void EnableMomentum() override;
  void DisableMomentum() override;
  bool IsScrolling() override;
  bool SupportsSnapping() override { return false; }
  void EnableSnapping() override {}
  void DisableSnapping() override {}
  bool AcceptsFocus() override;
  bool AcceptFocus(FocusMovedDirection::Value direction) override;
  void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) override;
  bool ProcessKey(KeyboardEvent::Value event, Key& key) override;
  using ILayout::JumpToIndex;
  // Always at once; the horizontal alignment and the options are not used.
  void JumpToIndex(unsigned index, ListAlignment::Value alignment, ListAlignmentOptions::Value options) override;
  void JumpToFirstVisible() override {}
  int GetVisibleHeadIndex() override;
  int GetVisibleCount() override { return Generator() ? m_VisibleCount : 0; }
  int GetItemCount() override;
  bool GetDisableVirtualization() override { return m_DisableVirtualization; }
  void SetDisableVirtualization(bool disable) override;
  int GetScrollPos() override { return m_ScrollPos; }
  int GetAllItemsHeight() override { return m_AllItemsHeight; }
  int GetViewportHeight() override;

  // The replaceable steps, in their slot order.
  ostrim::SwigScriptObject GetScriptObject() override;
  virtual bool GetBringSelectedIntoView() { return m_BringSelectedIntoView; }
  virtual void SetBringSelectedIntoView(bool bring) { m_BringSelectedIntoView = bring; }
  virtual bool GetDisableScrollClamping() { return m_DisableScrollClamping; }
  virtual void SetDisableScrollClamping(bool disable);
  // Sets the flag and asks the host for an update.
  virtual void RequestLayout();
  virtual bool RequiresLayout() { return m_RequiresLayout; }
  virtual void GetRealizedViewport(Vector3F&, Vector3F&) {}

  // The pass while the scroll library is in use and the list has its instance (PerformLayout runs
  // it then): the instance's positions replace the glide, and an end of the list that the offset
  // passed is handed to it to bring the list back.
  void PerformLayout2();

  // Default sizes handed to the generator's size query; a side of 0 stands for the viewport's.
  Vector3F GetItemSize() const { return m_ItemSize; }
  void SetItemSize(Vector3F size) {
    m_ItemSize = size;
    RequestLayout();
  }
  void SetItemSize(float x, float y, float z) { SetItemSize(Vector3F(x, y, z)); }
  Vector3F GetHeaderSize() const { return m_HeaderSize; }
  void SetHeaderSize(Vector3F size) {
    m_HeaderSize = size;
    RequestLayout();
  }
  void SetHeaderSize(float x, float y, float z) { SetHeaderSize(Vector3F(x, y, z)); }

  // The window, for tests and the list view's diagnostics.
  double GetHeadTop() const { return m_HeadTop; }
  double GetWindowHeight() const { return m_WindowHeight; }

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

 private:
  static void Assert(const char16_t* expression, int line);
  Vector3F Viewport();
  // The default size with a side of 0 as the viewport's.
  static Vector3F Resolve(Vector3F size, const Vector3F& viewport);
  // The height of record r.
  float Measure(int r);
  bool GrowHead();
  bool GrowTail();
  void MaintainWindow(const Vector3F& viewport);
  // Leave the head record out of the window when it ends above `top` (the tail record when it
  // begins below `bottom`); whether it did. Measuring runs hooks: not once `hold` no longer holds.
  bool ShrinkHead(double top, const Lifeline::Hold& hold);
  bool ShrinkTail(double bottom, const Lifeline::Hold& hold);
  // The largest offset y while nothing follows the tail.
  double EndLimit(float viewportHeight);
  // Clamping (momentum off); true when the offset moved.
  bool Clamp(float viewportHeight);
  void Place(float viewportHeight);
  // Whether a record from `top` over `height` lies at least partly inside the viewport.
  static bool Inside(float top, float height, float viewportHeight);
  void SettleY(float target);
  // Whether the library is in use and this list has its instance: without one the list scrolls by
  // itself, since nothing else would bring it back from beyond an end.
  bool LibraryDriven();
  // Steps shared by both passes; `library` replaces the glide, clamping and settling.
  void Pass(bool library);
  // Follows the library's position and ends a bring-into-view it carries; answers whether the list
  // is idle, and sets `again` when another pass is due.
  bool FollowLibrary(float viewportHeight, bool& again);
  // Hands an end of the list that the offset passed to the library, which brings the list back;
  // answers whether another pass is due.
  bool HandOverRange(float viewportHeight, bool idle);
  void SetLibraryLimits();
  // The library's position for the current offset.
  void SyncScrollPos();
  bool FocusRecord(int r);
  bool FocusForward(int r);
  bool FocusBackward(int r);
  void Listen(bool on);
  void OnItemsChanged(int, int);
  void OnRunReset();
  void OnItemsReplaced(int, int) { OnRunReset(); }
  void OnItemsMoved(int, int, int) { OnRunReset(); }

  // The generator and the host the layout is bound to, each while it lives: a script may bind a
  // layout to a generator and a list it does not belong to, and delete either while the layout
  // lives. A host lives as long as its node. An operation under way keeps the generator it began
  // with (one let go meanwhile is freed only once the engine call is over).
  ISequentialItemGenerator* Generator() const { return m_pGenerator.get(); }
  IItemHost* Host() const { return m_HostNode ? m_pHost : nullptr; }

  bool m_Initialized = false;
  ostrim::WeakLink<ISequentialItemGenerator> m_pGenerator;
  IItemHost* m_pHost = nullptr;  // read through Host()
  ostrim::WeakLink<Node> m_HostNode;
  bool m_RecalculateHeight = false;
  Vector3F m_ItemSize;
  Vector3F m_HeaderSize;
  Vector3F m_LastViewport;
  bool m_RequiresLayout = true;
  double m_HeadTop = 0;  // accumulated in double precision, as the offset
  double m_WindowHeight = 0;
  ScrollOffset m_ScrollOffset;
  bool m_AllowScrollToEnd = false;
  bool m_MomentumEnabled = true;
  bool m_BringSelectedIntoView = true;
  bool m_DisableScrollClamping = false;
  bool m_DisableVirtualization = false;
  unsigned m_BoundsSaid = 0;  // the bounds on a pass that cut it, said once
  int m_VisibleCount = 0;
  int m_VisibleHeadIndex = -1;
  int m_AllItemsHeight = 10000000;
  int m_ScrollPos = 5000000;
  int m_ScrollBase = -5000000;
  bool m_LibraryAnimating = false;
  bool m_LibraryAnimationRequested = false;
  float m_LibraryDirection = 0;
  bool m_LibraryInterrupted = false;
  bool m_LibraryCorrected = false;
};

}  // namespace tessel7
