// ILayout.h - how a list places its items and scrolls.
// A layout decides where the items of a list sit in its viewport, which indexes must be realized
// for the current scroll position, how the list scrolls (offset, momentum, snapping) and how keys
// and focus move through the items. Every layout implements every operation; to request a layout
// is to flag a pass as needed and ask the item host for an update.
//
// The scroll-physics instance and its window are stored here by the list's scroll physics, which
// alone creates and destroys the instance. "onMomentumFinish" fires when the list came to rest,
// "onLowMomentum" when a moving list slowed below LowMomentumThreshold pixels per frame, and
// "onUpdateLayout" after each layout pass. A copy holds the threshold, the instance, the window and
// clones of the handlers. A layout's operations that fire script handlers hold its lifeline, so
// that they stop once a handler finalized, replaced or dropped it. A list view deletes the layout it
// drops, whoever made it: the layout's life (Lifetime.h) tells the script handles and the scroll
// physics that kept it. Layouts are meant to be derived from, also outside the engine's library. UI
// thread only.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/lists/Lifeline.h"
#include "tessel7/lists/ListEnums.h"
#include "tessel7/lists/ListEvents.h"
#include "tessel7/scene/FocusMovedDirection.h"
#include "tessel7/scene/KeyboardEvent.h"
#include "tessel7/script/SwigScriptObject.h"

struct IQuenroScroll;

namespace tessel7 {

struct Key;
class SceneGraphObject;
class UpdateContext;

class TESSEL7_API ILayout : public ostrim::Lifetime {
 public:
  virtual void PerformLayout() = 0;
  virtual void UpdateItems(UpdateContext& context) = 0;
  virtual bool GetAllowScrollToEnd() = 0;
  virtual void SetAllowScrollToEnd(bool allow) = 0;
  virtual void ResetScrolling() = 0;
  virtual bool SupportsRelativeScrolling() = 0;
  virtual void ApplyScrollDelta(Vector3F delta) = 0;
  virtual bool SupportsAbsoluteScrolling() = 0;
  virtual Vector3F GetScrollOffset() = 0;
  virtual void SetScrollOffset(Vector3F offset) = 0;
  virtual Vector3F GetMaxScrollOffset() = 0;
  virtual bool SupportsMomentum() = 0;
  // Pixels per millisecond.
  virtual void ApplyMomentum(Vector3F velocity) = 0;
  virtual Vector3F GetMomentum() = 0;
  virtual void ClearMomentum() = 0;
  virtual void EnableMomentum() = 0;
  virtual void DisableMomentum() = 0;
  virtual bool IsScrolling() = 0;
  virtual bool SupportsSnapping() = 0;
  virtual void EnableSnapping() = 0;
  virtual void DisableSnapping() = 0;
  virtual bool AcceptsFocus() = 0;
  virtual bool AcceptFocus(FocusMovedDirection::Value direction) = 0;
  virtual void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) = 0;
  virtual bool ProcessKey(KeyboardEvent::Value event, Key& key) = 0;
  virtual void JumpToIndex(unsigned index, ListAlignment::Value alignment, ListAlignmentOptions::Value options) = 0;
  // The three-argument form with the closest alignment in both axes, at once.
  virtual void JumpToIndex(unsigned index);
  virtual void JumpToFirstVisible() = 0;
  virtual int GetVisibleHeadIndex() = 0;
  virtual int GetVisibleCount() = 0;
  // 0 without a generator.
  virtual int GetItemCount() = 0;
  virtual bool GetDisableVirtualization() = 0;
  virtual void SetDisableVirtualization(bool disable) = 0;
  virtual ~ILayout();
  virtual int GetScrollPos() = 0;
  virtual int GetAllItemsHeight() = 0;
  // The host's viewport height, truncated to whole pixels.
  virtual int GetViewportHeight() = 0;
  // The layout's script handle, which the list view keeps for scripts; empty unless the layout's
  // class has a script class.
  virtual ostrim::SwigScriptObject GetScriptObject();

  int GetLowMomentumThreshold() const { return LowMomentumThreshold; }
  void SetLowMomentumThreshold(int threshold) { LowMomentumThreshold = threshold; }
  IQuenroScroll* GetScrollInstance() const { return m_pScrollInstance; }
  platform::window::Handle GetScrollWindow() const { return m_ScrollWindow; }
  // Stored by the scroll physics, which owns the instance.
  void SetScrollInstance(IQuenroScroll* instance, platform::window::Handle window) {
    m_pScrollInstance = instance;
    m_ScrollWindow = window;
  }

  // Pixels per frame.
  int LowMomentumThreshold = 2;
  IQuenroScroll* m_pScrollInstance = nullptr;
  platform::window::Handle m_ScrollWindow = nullptr;
  ostrim::NotifyEvent onMomentumFinish;
  ostrim::NotifyEvent onLowMomentum;
  ostrim::NotifyEvent onUpdateLayout;

 protected:
  ILayout() : m_Lifeline(*this) {}
  ILayout(const ILayout& other)
      : Lifetime(other),
        LowMomentumThreshold(other.LowMomentumThreshold),
        m_pScrollInstance(other.m_pScrollInstance),
        m_ScrollWindow(other.m_ScrollWindow),
        onMomentumFinish(other.onMomentumFinish),
        onLowMomentum(other.onLowMomentum),
        onUpdateLayout(other.onUpdateLayout),
        m_Lifeline(*this) {}

  Lifeline m_Lifeline;
};

}  // namespace tessel7
