// SequentialLayout.cpp - the window of records, its layout pass with gliding, clamping, placement
// and settling, the pass the scroll library drives, jumps, hit testing, focus and keys.
#include "tessel7/lists/SequentialLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/IQuenroScroll.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/lists/ISequentialItemGenerator.h"
#include "tessel7/scene/Key.h"

#include "LayoutBinding.h"
#include "ListBounds.h"

namespace tessel7 {

namespace {

// Lays out a vertical list of which a run of records, the window, is kept realized around the
// viewport. m_HeadTop (the head record's top, in pixels downwards), m_WindowHeight (the heights
// from head to tail) and m_ScrollOffset carry the state between methods. Setters, notifications,
// jumps and focus moves change it and request a layout; the next pass advances the motion, fits
// the window, corrects the ends and places the items. Motion comes from the layout's own gliding
// or from the scroll library, whose m_ScrollPos plus m_ScrollBase gives the offset. Handlers run
// along the way may unbind the layout, so the lifeline is rechecked.
constexpr float kSettleMilliseconds = 400;
// The virtual content the scroll library sees, with the list starting in its middle.
constexpr int kVirtualHeight = 10000000;
// Starting at 5000000 of 10000000 leaves as much travel upwards as downwards while the records on
// either side are still unmeasured.
constexpr int kVirtualMiddle = 5000000;
// The library's speed for bringing a record into view, in its units, times the direction.
constexpr float kLibraryJumpSpeed = 2.5f;
// The window message that makes the library let go of a motion, with its two parameters.
constexpr uint32_t kLibraryMessage = 281;
constexpr uintptr_t kLibraryMessageFirst = 10;
constexpr uintptr_t kLibraryMessageSecond = 2;

// Whole pixels for the library, held within int range (not finite counts as 0).
int Whole(double value) {
  if (!std::isfinite(value)) return 0;
  // The clamp has to come before the cast, because converting a double outside int range is
  // undefined. Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3.
  return static_cast<int>(
      std::clamp<double>(std::trunc(value), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

SwigTypeInfo* SequentialLayout::s_pvSwigType = nullptr;

void SequentialLayout::Assert(const char16_t* expression, int line) {
  Debug::AssertFailure(expression, u".\\src\\ListSequentialLayout", line);
}

ostrim::SwigScriptObject SequentialLayout::GetScriptObject() { return {s_pvSwigType, this, 0}; }

// Life cycle

SequentialLayout::~SequentialLayout() { Listen(false); }

// The generator and host are stored before the last steps because Listen finds the generator
// through Generator() and RequestLayout the host through Host().
void SequentialLayout::Initialize(ISequentialItemGenerator* generator, IItemHost* host) {
  if (!layoutbinding::ReadyToBind(*this, m_Initialized, generator, host, &Assert, __LINE__)) return;
  m_pGenerator = ostrim::WeakLink<ISequentialItemGenerator>(generator);
  m_pHost = host;
  m_HostNode = ostrim::WeakLink<Node>(host->GetHostObject());
  m_Lifeline.Rebind();
  Listen(true);
  m_Initialized = true;
  RequestLayout();
}

// The lifeline is rebound first so that a pass or walk still running further up the stack finds
// its hold lapsed and stops. Listening ends before the reset, so the reset is not reported back
// here, and the layout is requested while the host is still known.
void SequentialLayout::Finalize() {
  if (!m_Initialized) {
    Assert(u"m_Initialized", __LINE__);
    return;
  }
  m_Lifeline.Rebind();
  Listen(false);
  // A generator that has gone is reset by no one.
  if (ISequentialItemGenerator* generator = Generator()) generator->Reset();
  RequestLayout();
  // The reset's handlers may have bound the layout anew (its list attached again as it leaves, or
  // given this layout again): it ends unbound all the same, listening to no generator.
  m_Lifeline.Rebind();
  Listen(false);
  // The link is dropped after Listen(false), which finds the generator through it and would
  // otherwise return without unsubscribing.
  m_pGenerator = {};
  m_pHost = nullptr;
  m_HostNode = {};
  m_Initialized = false;
}

void SequentialLayout::Listen(bool on) {
  ISequentialItemGenerator* generator = Generator();
  if (!generator) return;
  generator->Listen(this, on, &SequentialLayout::OnItemsChanged, &SequentialLayout::OnItemsChanged,
                       &SequentialLayout::OnItemsReplaced, &SequentialLayout::OnItemsMoved,
                       &SequentialLayout::OnRunReset);
}

// The sum in m_WindowHeight may no longer match the records, so the next pass adds it up again.
// The arguments are ignored because the whole window is measured anyway.
void SequentialLayout::OnItemsChanged(int, int) {
  m_RecalculateHeight = true;
  RequestLayout();
}

// A pass that then finds no realized records starts again at item 0 with the head's top at 0. The
// scroll offset is not touched here.
void SequentialLayout::OnRunReset() {
  m_RecalculateHeight = true;
  if (ISequentialItemGenerator* generator = Generator()) generator->Reset();
  RequestLayout();
}

// Settings

void SequentialLayout::SetDisableScrollClamping(bool disable) {
  m_DisableScrollClamping = disable;
  RequestLayout();
}

void SequentialLayout::SetDisableVirtualization(bool disable) {
  m_DisableVirtualization = disable;
  RequestLayout();
}

void SequentialLayout::SetAllowScrollToEnd(bool allow) {
  if (allow == m_AllowScrollToEnd) return;
  m_AllowScrollToEnd = allow;
  RequestLayout();
}

// Place leaves -1 when no record falls inside the viewport. That is reported as 0, so a caller
// cannot tell it from a view that starts at item 0.
int SequentialLayout::GetVisibleHeadIndex() {
  return Generator() && m_VisibleHeadIndex != -1 ? m_VisibleHeadIndex : 0;
}

int SequentialLayout::GetItemCount() {
  ISequentialItemGenerator* generator = Generator();
  return generator ? generator->GetCount() : 0;
}

Vector3F SequentialLayout::Viewport() { return layoutbinding::Viewport(Host()); }

int SequentialLayout::GetViewportHeight() { return static_cast<int>(Viewport().y); }

// Scrolling

void SequentialLayout::ResetScrolling() {
  // Base plus position has to equal the offset: with a base of -5000000 the position becomes
  // 5000000, and their sum is 0.
  m_ScrollPos = -m_ScrollBase;
  m_ScrollOffset = ScrollOffset();
  // A glide under way goes on from the start, not from where it began.
  RestartGlide(m_ScrollOffset);
  RequestLayout();
}

void SequentialLayout::ApplyScrollDelta(Vector3F delta) {
  m_ScrollOffset = ScrollOffset(m_ScrollOffset.x + delta.x, m_ScrollOffset.y + delta.y, m_ScrollOffset.z + delta.z);
  // The position moves by whole pixels while the offset keeps the fraction: a delta of 3.7 adds
  // 3.7 to the offset and 3 to the position. Adding as doubles lets Whole hold the sum in int
  // range instead of overflowing.
  m_ScrollPos = Whole(static_cast<double>(m_ScrollPos) + Whole(delta.y));
  m_LibraryAnimating = false;
  m_LibraryInterrupted = false;
  RequestLayout();
}

void SequentialLayout::SetScrollOffset(Vector3F offset) {
  m_ScrollOffset = ScrollOffset(offset);
  RequestLayout();
}

Vector3F SequentialLayout::GetMaxScrollOffset() { return Vector3F(0, EndLimit(Viewport().y), 0); }

// Gives the largest offset at which the window's end still reaches the viewport's bottom; it is
// the list's real end when the tail is the last record. With the head at 0, a window of 1000 and a
// viewport of 600 it is 400. With m_AllowScrollToEnd and a tail of 50 it is 950, which brings the
// tail to the viewport's top. A window of 300 gives 0.
double SequentialLayout::EndLimit(float viewportHeight) {
  ISequentialItemGenerator* const generator = Generator();
  double h = viewportHeight;
  if (m_AllowScrollToEnd && generator && generator->GetRealizedItemCount() > 0)
    h = Measure(generator->GetTailIndex());
  return std::max(0.0, m_HeadTop + m_WindowHeight - h);
}

// Starting a glide also drops a library move towards a record, so the two do not compete for the
// offset. A zero velocity is how ClearMomentum stops the motion.
void SequentialLayout::ApplyMomentum(Vector3F velocity) {
  StartGlide(m_ScrollOffset, velocity);
  m_LibraryAnimating = false;
  RequestLayout();
}

void SequentialLayout::ClearMomentum() { ApplyMomentum(Vector3F()); }

bool SequentialLayout::IsScrolling() {
  if (LibraryDriven()) return m_pScrollInstance->IsScrolling();
  return m_MomentumEnabled && IsGliding();
}

void SequentialLayout::EnableMomentum() {
  m_MomentumEnabled = true;
  ClearMomentum();
}

void SequentialLayout::DisableMomentum() {
  m_MomentumEnabled = false;
  ClearMomentum();
}

void SequentialLayout::SettleY(float target) {
  StartSettling(&ScrollOffset::y, m_ScrollOffset, target, kSettleMilliseconds);
}

// The window

Vector3F SequentialLayout::Resolve(Vector3F size, const Vector3F& viewport) {
  // Each axis falls back by itself: a size of (0, 40) in a viewport of 300 by 600 becomes (300,
  // 40).
  if (size.x == 0) size.x = viewport.x;
  if (size.y == 0) size.y = viewport.y;
  return size;
}

// Takes a realized index, not a collection index. Without a generator the height is 0, so sums
// stay unchanged.
float SequentialLayout::Measure(int r) {
  ISequentialItemGenerator* generator = Generator();
  if (!generator) return 0;
  const Vector3F viewport = Viewport();
  return generator->GetRealizedItemSize(r, viewport, Resolve(m_ItemSize, viewport), Resolve(m_HeaderSize, viewport))
      .y;
}

// The window's bottom edge must not move when a record is added above: a height of 40 takes
// m_HeadTop from 0 to -40 and a window of 300 to 340, which still ends at 300. The record is
// measured after the move because the head index names the new one from then on.
bool SequentialLayout::GrowHead() {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator || !generator->MovePreviousHead()) return false;
  const float h = Measure(generator->GetHeadIndex());
  m_HeadTop -= h;
  m_WindowHeight += h;
  return true;
}

bool SequentialLayout::GrowTail() {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator || !generator->MoveNextTail()) return false;
  m_WindowHeight += Measure(generator->GetTailIndex());
  return true;
}

// Grows until the window covers the viewport, then trims what lies outside. With rows of 100, the
// head at 0 and a viewport from 0 to 600, a window of 100 gains five records. A record added at
// the tail starts above the bottom edge, and one added at the head ends below the top edge, so the
// trim at that same end does not take it away again.
void SequentialLayout::MaintainWindow(const Vector3F& viewport) {
  // Growing asks the generator's hooks, whose handlers may let the layout go: it then stops.
  Lifeline::Hold hold(m_Lifeline);
  ISequentialItemGenerator* const generator = Generator();
  if (!generator) return;
  // The window holds at most as many records as can be on screen at the smallest item size.
  // DisableVirtualization holds every record of a list no longer than that (with its headers).
  const unsigned most = ListBounds::MostItems(viewport.y, 0);
  if (m_DisableVirtualization && static_cast<unsigned>(generator->GetCount()) <= most) {
    while (hold.Holds() && GrowTail()) {
    }
    while (hold.Holds() && GrowHead()) {
    }
    return;
  }
  if (m_DisableVirtualization)
    ListBounds::Say(m_BoundsSaid, ListBounds::kVirtualized, Host(), [&] {
      return u"DisableVirtualization over " + ListBounds::Number(generator->GetCount()) + u" items, more than " +
             ListBounds::Number(most) + u", " + ListBounds::Fit(viewport) + u": it is virtualized all the same";
    });
  if (!hold.Holds()) return;  // a handler of the trace let the layout go
  const double top = m_ScrollOffset.y;
  const double bottom = top + viewport.y;
  // A window as long as it may be grows at one end only by leaving out a record at the other that
  // lies outside the viewport; where none does, the viewport stays part empty, which is said once.
  bool cut = false;
  const auto room = [&](bool atTail) {
    // Growing ran hooks and handlers: the generator is looked up again, as it may have gone.
    ISequentialItemGenerator* const now = Generator();
    if (!now) return false;
    if (static_cast<unsigned>(now->GetTailIndex() - now->GetHeadIndex() + 1) < most) return true;
    if (atTail ? ShrinkHead(top, hold) : ShrinkTail(bottom, hold)) return true;
    cut = true;
    return false;
  };
  // room comes after the edge test because at the cap it drops a record, which should happen just
  // when another is needed. The hold is tested again after it, since dropping measures a record.
  while (hold.Holds() && m_HeadTop + m_WindowHeight < bottom && room(true) && hold.Holds() && GrowTail()) {
  }
  while (hold.Holds() && m_HeadTop > top && room(false) && hold.Holds() && GrowHead()) {
  }
  while (hold.Holds() && ShrinkHead(top, hold)) {
  }
  while (hold.Holds() && ShrinkTail(bottom, hold)) {
  }
  if (cut && hold.Holds())
    ListBounds::Say(m_BoundsSaid, ListBounds::kItemsPerPass, Host(), [&] {
      return u"a pass realized " + ListBounds::Number(most) + u" items and left part of its viewport empty, " +
             ListBounds::Fit(viewport);
    });
}

// The height is taken before MoveNextHead, as the head index names another record afterwards.
// Moving m_HeadTop down by what the window loses keeps the other records in place. The strict
// comparison keeps a record that ends exactly at the viewport's top, which Inside counts as
// visible too.
bool SequentialLayout::ShrinkHead(double top, const Lifeline::Hold& hold) {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator) return false;
  const float h = Measure(generator->GetHeadIndex());
  if (!hold.Holds() || !(m_HeadTop + h < top) || !generator->MoveNextHead()) return false;
  m_HeadTop += h;
  m_WindowHeight -= h;
  return true;
}

// The sum in the test is the tail's top. With a window from 0 to 800, a tail of 100 and the
// viewport's bottom at 650, the tail starts at 700 and goes; a next tail of 100 starts at 600 and
// stays.
bool SequentialLayout::ShrinkTail(double bottom, const Lifeline::Hold& hold) {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator) return false;
  const float h = Measure(generator->GetTailIndex());
  if (!hold.Holds() || !(m_HeadTop + m_WindowHeight - h > bottom) || !generator->MovePreviousTail()) return false;
  m_WindowHeight -= h;
  return true;
}

// True tells Pass to run again, because the window was fitted to the offset as it was before the
// correction. With a limit of 400, an offset of 430 becomes 400.
bool SequentialLayout::Clamp(float viewportHeight) {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator) return false;
  const bool after = generator->HasItemsAfterTail();
  if (after && !generator->HasItemsBeforeHead() && m_ScrollOffset.y < m_HeadTop) {
    m_ScrollOffset.y = m_HeadTop;
    return true;
  }
  if (after) return false;
  const double limit = EndLimit(viewportHeight);
  if (m_ScrollOffset.y <= limit) return false;
  m_ScrollOffset.y = limit;
  return true;
}

// Compares whole pixels and counts touching edges as inside. In a viewport of 600, a record at -50
// with height 50 gives 0 >= 0 and is inside, as is one at 600; a record at 601 gives 600 >= 601
// and is not.
bool SequentialLayout::Inside(float top, float height, float viewportHeight) {
  return std::trunc(std::min(viewportHeight, top + height)) >= std::max(std::trunc(top), 0.0f);
}

// The flag is set even without a host, so the next pass to run still does its work.
void SequentialLayout::RequestLayout() {
  m_RequiresLayout = true;
  if (IItemHost* host = Host()) host->RequestUpdate();
}

// Walks from the head down, then from the record above the head up, so records realized outside
// head to tail are positioned and hidden too. The upward walk passes false, so it leaves the
// visible count and the visible head index alone.
void SequentialLayout::Place(float viewportHeight) {
  m_VisibleCount = 0;
  m_VisibleHeadIndex = -1;
  // Realizing a record runs the generator's hooks and handlers: a layout they let go stops, and an
  // item they removed is left alone.
  Lifeline::Hold hold(m_Lifeline);
  ISequentialItemGenerator* const generator = Generator();
  if (!generator) return;
  // The height is returned on every path, so the running top stays right even where no item was
  // made.
  const auto place = [this, generator, viewportHeight, &hold](int r, float top, bool count) {
    const float height = Measure(r);
    if (!hold.Holds()) return height;
    IListItem* item = generator->GetItem(r);
    if (!hold.Holds()) return height;
    if (!item) {
      // Past the memory limit no item is made: the generator said so.
      if (!ListBounds::AtMemoryCeiling()) Assert(u"pNode != NULL", __LINE__);
      return height;
    }
    Node* node = item;
    const Vector3 position = node->GetPosition().Get();
    // Node positions grow upwards while the layout counts downwards, hence the sign: a record 120
    // below the viewport's top gets y = -120. x and z keep the item's own values.
    node->GetPosition().Set(Vector3(position.x, ostrim::FixedFromFloat(-top), position.z));
    if (node->LifeEnded() || !hold.Holds()) return height;
    const bool inside = Inside(top, height, viewportHeight);
    if (inside && count) {
      if (!generator->IsRealizedItemAHeader(r)) ++m_VisibleCount;
      // A header can set the visible head index although it is left out of the visible count.
      if (m_VisibleHeadIndex == -1) m_VisibleHeadIndex = generator->RealizedIndexToCollectionIndex(r);
    }
    node->SetVisible(inside && height != 0);
    return height;
  };
  const float headTop = m_HeadTop - m_ScrollOffset.y;
  float top = headTop;
  for (int r = generator->GetHeadIndex(); hold.Holds() && r < generator->GetRealizedItemCount(); ++r)
    top += place(r, top, true);
  if (!hold.Holds()) return;
  top = headTop;
  for (int r = generator->GetHeadIndex() - 1; r >= 0 && hold.Holds(); --r) {
    const float height = Measure(r);
    top -= height;
    if (hold.Holds()) place(r, top, false);
  }
}

bool SequentialLayout::LibraryDriven() { return layoutbinding::LibraryDrives(m_pScrollInstance); }

void SequentialLayout::PerformLayout() {
  if (LibraryDriven())
    PerformLayout2();
  else
    Pass(false);
}

void SequentialLayout::PerformLayout2() { Pass(true); }

void SequentialLayout::Pass(bool library) {
  // Each step may run script handlers; one that lets the layout go or finalizes it ends the pass.
  Lifeline::Hold hold(m_Lifeline);
  ListBounds::Work work;
  const Vector3F viewport = Viewport();
  // A changed viewport forces a layout even if nobody has requested one.
  if (viewport.x != m_LastViewport.x || viewport.y != m_LastViewport.y || viewport.z != m_LastViewport.z) {
    m_RequiresLayout = true;
    m_LastViewport = viewport;
  }
  ISequentialItemGenerator* const generator = Generator();
  if (!m_RequiresLayout || !generator) return;
  // Cleared before the work, so that a request made by a handler during the pass survives and
  // leads to another one.
  m_RequiresLayout = false;
  if (generator->GetCount() == 0) return;
  bool again = false;
  bool idle = true;
  if (library) {
    idle = FollowLibrary(viewport.y, again);
  } else if (m_MomentumEnabled && IsGliding()) {
    TickGlide();
    StepAxis(&ScrollOffset::x, m_ScrollOffset, true, LowMomentumThreshold, onLowMomentum);
    if (!hold.Holds()) return;
    StepAxis(&ScrollOffset::y, m_ScrollOffset, true, LowMomentumThreshold, onLowMomentum);
    if (!hold.Holds()) return;
    // Reached on a pass that began while gliding, so the finish is reported on the tick that ends
    // the motion.
    if (!IsGliding()) onMomentumFinish.Fire();
    if (!hold.Holds()) return;
  }
  Vector3F origin, size = viewport;
  GetRealizedViewport(origin, size);
  if (generator->GetRealizedItemCount() == 0) {
    // With no record realized, the layout starts from item 0 at top 0. The height Measure returns
    // is dropped, as the flag set here has the window added up below.
    generator->SetStartIndex(0);
    if (!hold.Holds()) return;
    Measure(0);
    if (!hold.Holds()) return;
    m_HeadTop = 0;
    m_RecalculateHeight = true;
  }
  if (generator->GetRealizedItemCount() == 0) return;  // the generator made no record
  if (m_RecalculateHeight) {
    m_RecalculateHeight = false;
    m_WindowHeight = 0;
    for (int r = generator->GetHeadIndex(); r <= generator->GetTailIndex() && hold.Holds(); ++r)
      m_WindowHeight += Measure(r);
  }
  if (!hold.Holds()) return;
  MaintainWindow(viewport);
  if (!hold.Holds()) return;
  // Without momentum the offset is put back at once; with it, an overshoot is left for settling.
  // The library's position has to follow the correction, or its base and position would still
  // describe the old offset.
  if (!m_MomentumEnabled && !m_DisableScrollClamping && Clamp(viewport.y)) {
    again = true;
    if (library) SyncScrollPos();
  }
  if (!hold.Holds()) return;
  Place(viewport.y);
  if (!hold.Holds()) return;
  if (library) {
    // HandOverRange stands on the left because it has work to do on each library pass; after an
    // again that is already true, it would be skipped.
    again = HandOverRange(viewport.y, idle) || again;
  } else if (m_MomentumEnabled) {
    // The m_SettlingY tests keep a settling under way from being started afresh on each pass,
    // which would keep putting off its end.
    if (!m_SettlingY && !generator->HasItemsAfterTail()) {
      const double limit = EndLimit(viewport.y);
      if (m_ScrollOffset.y > limit) SettleY(limit);
    }
    if (hold.Holds() && !m_SettlingY && m_ScrollOffset.y < m_HeadTop && !generator->HasItemsBeforeHead())
      SettleY(m_HeadTop);
    again = again || IsGliding();
  }
  if (!hold.Holds()) return;
  onUpdateLayout.Fire();
  if (!hold.Holds()) return;
  // While something still moves, another pass is requested. A library pass that has come to rest
  // clears the one-time flags instead, so the next motion can be interrupted and corrected anew.
  if (again) {
    RequestLayout();
  } else if (library) {
    m_LibraryInterrupted = false;
    m_LibraryCorrected = false;
    onMomentumFinish.Fire();
  }
}

// The library pass

void SequentialLayout::SetLibraryLimits() {
  // Callers check m_pScrollInstance first, as it is used here without a test. They call this right
  // before Start, so the motion begins with the current range and position.
  m_pScrollInstance->SetLimits(GetAllItemsHeight(), GetViewportHeight(), GetScrollPos());
}

void SequentialLayout::SyncScrollPos() {
  // Solves offset = base + position for the position: an offset of 400.7 with a base of -5000000
  // gives 5000400.
  m_ScrollPos = Whole(static_cast<double>(Whole(m_ScrollOffset.y)) - m_ScrollBase);
}

// Takes the library's position over into the offset and returns whether the library is idle. It
// sets again when a requested move has just been started.
bool SequentialLayout::FollowLibrary(float viewportHeight, bool& again) {
  IQuenroScroll* instance = m_pScrollInstance;
  bool idle = true;
  QuenroScrollPoint position;
  if (instance && viewportHeight > 0 && instance->GetNewPosition(&position)) {
    m_ScrollPos = position.y;
    m_ScrollOffset.y = static_cast<float>(static_cast<double>(m_ScrollBase) + position.y);
    idle = false;
  } else {
    // The library is at rest: a hand-over is over.
    m_SettlingY = false;
    m_LibraryInterrupted = false;
  }
  if (!m_MomentumEnabled || !m_LibraryAnimating) return idle;
  // NotifyChildHasFocus just leaves the request; the move starts here, inside a pass. Returning at
  // once leaves the target test to a later pass, when the library has had time to move.
  if (m_LibraryAnimationRequested) {
    m_LibraryAnimationRequested = false;
    if (instance) {
      SetLibraryLimits();
      instance->Start(m_LibraryDirection * kLibraryJumpSpeed);
    }
    again = true;
    return idle;
  }
  // The sign of what remains is judged by direction, since a step may jump past the target. Going
  // down to 400, an offset of 380 leaves 20 and goes on; 405 leaves -5, so the offset is set to
  // 400 and the library is stopped.
  const float remaining = m_SettleTarget.y - m_ScrollOffset.y;
  if ((m_LibraryDirection < 0 && remaining >= 0) || (m_LibraryDirection >= 0 && remaining <= 0)) {
    // Reached or passed: the record ends up exactly where it was to be brought.
    m_LibraryAnimating = false;
    m_ScrollOffset.y = m_SettleTarget.y;
    SyncScrollPos();
    idle = true;
    if (instance) {
      SetLibraryLimits();
      instance->Start(0);
    }
  }
  return idle;
}

// Before an end is in the window the library scrolls over a virtual height. Once the list is
// beyond a real end, this moves the library's range to match it, and m_SettlingY keeps that from
// being repeated until FollowLibrary finds the library at rest.
bool SequentialLayout::HandOverRange(float viewportHeight, bool idle) {
  ISequentialItemGenerator* const generator = Generator();
  bool handedOver = false;
  if (!m_SettlingY && generator && !generator->HasItemsAfterTail()) {
    const double limit = EndLimit(viewportHeight);
    if (m_ScrollOffset.y > limit) {
      // The library's range now ends where the list's does.
      m_SettlingY = true;
      m_SettleTarget.y = limit;
      // Chosen so that the height less the viewport is the limit's position. With a limit of 900,
      // an offset of 950, a position of 5000950 and a viewport of 600, it is 5001500, and 5001500
      // - 600 = 5000900 lies 50 before the position.
      m_AllItemsHeight =
          Whole(static_cast<double>(Whole(limit - m_ScrollOffset.y)) + Whole(viewportHeight) + m_ScrollPos);
      handedOver = true;
    }
  }
  if (!m_SettlingY && m_ScrollOffset.y < m_HeadTop && generator && !generator->HasItemsBeforeHead()) {
    // The library's range now starts at the first record's top.
    m_SettlingY = true;
    m_SettleTarget.y = m_HeadTop;
    // Position and base change together so the offset stays put: with the head at -200 and an
    // offset of -230, the position is -30 and the base -200.
    m_ScrollPos = Whole(m_ScrollOffset.y - m_HeadTop);
    m_ScrollBase = Whole(m_HeadTop);
    m_AllItemsHeight = kVirtualHeight;
    handedOver = true;
  }
  IQuenroScroll* instance = m_pScrollInstance;
  if (instance && instance->IsScrolling() && !m_LibraryInterrupted && m_SettlingY) {
    // Make the library let go of its motion without moving the list.
    m_LibraryInterrupted = true;
    QuenroScrollPoint position;
    instance->GetPosition(&position);
    instance->HandleMessage(m_ScrollWindow, kLibraryMessage, kLibraryMessageFirst, 0);
    instance->HandleMessage(m_ScrollWindow, kLibraryMessage, kLibraryMessageSecond, 0);
    instance->SetPosition(position);
  }
  // Passes go on while a hand-over is open, even if the library was idle in this one, because it
  // takes a later FollowLibrary to close it.
  bool again = m_SettlingY || !idle;
  if (!m_LibraryCorrected && instance && m_MomentumEnabled && idle && handedOver) {
    // At rest beyond an end: the library is asked once to carry the list back.
    m_LibraryCorrected = true;
    SetLibraryLimits();
    instance->Start(instance->GetSpeed());
    again = true;
  }
  return again;
}

void SequentialLayout::UpdateItems(UpdateContext& context) {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator || !generator->IsInitialized()) return;
  // An item's update may run handlers that change the run or let the layout go: each record is
  // looked up when its turn comes, and the walk stops with the layout.
  Lifeline::Hold hold(m_Lifeline);
  ListBounds::Work work;
  for (int r = generator->GetRealizedItemCount() - 1; r >= 0 && hold.Holds(); --r) {
    if (r >= generator->GetRealizedItemCount()) continue;
    if (IListItem* item = generator->GetItem(r); item && hold.Holds()) item->Update(context);
  }
}

// Throws the window away and starts a new one with the target as its single record at top 0, so no
// heights in between are needed. The following pass grows it both ways, records above getting
// negative tops. An index outside the list is ignored.
void SequentialLayout::JumpToIndex(unsigned index, ListAlignment::Value alignment, ListAlignmentOptions::Value) {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator || index >= static_cast<unsigned>(generator->GetCount())) return;
  Lifeline::Hold hold(m_Lifeline);
  ClearMomentum();
  generator->SetStartIndex(static_cast<int>(index));
  if (!hold.Holds()) return;
  const float h = Measure(0);
  if (!hold.Holds()) return;
  m_WindowHeight = h;
  m_HeadTop = 0;
  const float viewportHeight = Viewport().y;
  if (viewportHeight > 0) {
    // Bottom alignment puts the record's lower edge on the viewport's: a height of 100 in 600
    // gives -500. The base below then becomes -5000500, so base plus position is -500 again.
    m_ScrollOffset.y = (alignment & ListAlignment::kVerticalMask) == ListAlignment::Bottom ? h - viewportHeight : 0;
    m_AllItemsHeight = kVirtualHeight;
    m_ScrollPos = kVirtualMiddle;
    m_ScrollBase = Whole(static_cast<double>(Whole(m_ScrollOffset.y)) - kVirtualMiddle);
  }
  RequestLayout();
}

// Searches in the same two walks as Place and returns a realized index, or -1. A top edge belongs
// to its record and a bottom edge to the next: with the head's top at -20 and rows of 50, y = -30
// becomes 30 and hits the second row.
int SequentialLayout::GetRealizedIndexAtPoint(float, float y) {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator || generator->GetRealizedItemCount() == 0) return -1;
  Lifeline::Hold hold(m_Lifeline);
  const float v = -y;
  const float headTop = m_HeadTop - m_ScrollOffset.y;
  float top = headTop;
  for (int r = generator->GetHeadIndex(); hold.Holds() && r < generator->GetRealizedItemCount(); ++r) {
    const float height = Measure(r);
    if (hold.Holds() && generator->GetItem(r) && top <= v && v < top + height) return r;
    top += height;
  }
  top = headTop;
  for (int r = generator->GetHeadIndex() - 1; r >= 0 && hold.Holds(); --r) {
    const float height = Measure(r);
    top -= height;
    if (hold.Holds() && generator->GetItem(r) && top <= v && v < top + height) return r;
  }
  return -1;
}

// Focus and keys

bool SequentialLayout::AcceptsFocus() {
  ISequentialItemGenerator* generator = Generator();
  return generator && generator->IsInitialized() && generator->GetCount() > 0;
}

// Focus coming in upwards or leftwards tries the tail first and goes back; downwards or rightwards
// it tries the head and goes on. Without a direction it starts at the selection, where -1 for none
// becomes 0.
bool SequentialLayout::AcceptFocus(FocusMovedDirection::Value direction) {
  if (!AcceptsFocus()) return false;
  ISequentialItemGenerator* const generator = Generator();
  const bool realized = generator->GetRealizedItemCount() > 0;
  switch (direction) {
    case FocusMovedDirection::None: return FocusForward(std::max(0, generator->GetSelectedIndex()));
    case FocusMovedDirection::Up:
    case FocusMovedDirection::Left: return realized && FocusBackward(generator->GetTailIndex());
    case FocusMovedDirection::Down:
    case FocusMovedDirection::Right: return realized && FocusForward(generator->GetHeadIndex());
  }
  return false;
}

// The item is shown before it is asked to take focus, and gets its former visibility back if it
// declines while still alive.
bool SequentialLayout::FocusRecord(int r) {
  ISequentialItemGenerator* const generator = Generator();
  if (!generator || !generator->IsInitialized() || r < 0 || r >= generator->GetRealizedItemCount())
    return false;
  Lifeline::Hold hold(m_Lifeline);
  IListItem* item = generator->GetItem(r);
  if (!item || !hold.Holds()) return false;
  // Handlers of the item's visibility or focus may remove it.
  const bool visible = item->GetVisible();
  item->SetVisible(true);
  if (item->LifeEnded()) return false;
  const bool focused = item->Focus();
  if (!focused && !item->LifeEnded()) item->SetVisible(visible);
  return focused;
}

// Records that decline are passed over, and beyond the tail the window grows by one record per
// step until GrowTail fails at the list's end.
bool SequentialLayout::FocusForward(int r) {
  Lifeline::Hold hold(m_Lifeline);
  RequestLayout();
  for (; hold.Holds(); ++r) {
    ISequentialItemGenerator* generator = Generator();
    if (!generator || (r > generator->GetTailIndex() && !GrowTail())) return false;
    if (FocusRecord(r)) return true;
  }
  return false;
}

// After GrowHead the new record is at realized index 0, so that index is tried each time. A start
// of -1, as from Up on record 0, goes straight to growing.
bool SequentialLayout::FocusBackward(int r) {
  Lifeline::Hold hold(m_Lifeline);
  RequestLayout();
  for (; r >= 0 && hold.Holds(); --r)
    if (FocusRecord(r)) return true;
  while (hold.Holds() && GrowHead())
    if (FocusRecord(0)) return true;
  return false;
}

bool SequentialLayout::ProcessKey(KeyboardEvent::Value event, Key& key) {
  ISequentialItemGenerator* const generator = Generator();
  if (event != KeyboardEvent::Down || !generator || !generator->IsInitialized() ||
      generator->GetRealizedItemCount() == 0)
    return false;
  enum : int32_t { kUp = 38, kDown = 40 };
  const int selected = generator->GetSelectedIndex();
  if (key.Code == kUp) return selected < 0 ? FocusBackward(generator->GetTailIndex()) : FocusBackward(selected - 1);
  if (key.Code == kDown) return selected < 0 ? FocusForward(generator->GetHeadIndex()) : FocusForward(selected + 1);
  return false;
}

// Finds the record's place by adding heights from the head, then moves the offset as little as
// needed. With rows of 100, the head and offset at 0 and a viewport of 600, record 6 spans 600 to
// 700, so the target is 100.
void SequentialLayout::NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject*) {
  ISequentialItemGenerator* const generator = Generator();
  if (!child || !generator || !generator->IsInitialized()) return;
  Node* node = dynamic_cast<Node*>(child);
  Lifeline::Hold hold(m_Lifeline);
  if (!node || !generator->SelectObject(node) || !hold.Holds() || !m_BringSelectedIntoView) return;
  const int selected = generator->GetSelectedIndex();
  if (selected < 0 || selected >= generator->GetRealizedItemCount()) return;
  double b = m_HeadTop;
  for (int r = generator->GetHeadIndex(); r < selected && hold.Holds(); ++r) b += Measure(r);
  if (!hold.Holds()) return;
  const float s = Measure(selected);
  if (!hold.Holds()) return;
  const float viewportHeight = Viewport().y;
  double target = m_ScrollOffset.y;  // in view already
  if (b < target)
    target = b;
  else if (b + s > target + viewportHeight)
    target = b + s - viewportHeight;
  if (target != m_ScrollOffset.y) {
    if (LibraryDriven()) {
      // The library carries the list there; its pass ends the motion at the target.
      m_SettleTarget.y = target;
      m_LibraryDirection = target > m_ScrollOffset.y ? 1.0f : -1.0f;
      m_LibraryAnimationRequested = true;
      m_LibraryAnimating = true;
    } else {
      SettleY(target);
    }
  }
  RequestLayout();
}

}  // namespace tessel7
