// TileLayoutScrolling.cpp - the grid layout's built-in scrolling: the offset range, moves, glide
// and momentum, the settling of a drag, jumps to an index, and the scrolling the library drives.
#include "tessel7/lists/TileLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/IQuenroScroll.h"
#include "tessel7/lists/IItemGenerator.h"

#include "LayoutBinding.h"
#include "TileLayoutDetail.h"

namespace tessel7 {

namespace {

using layoutbinding::LibraryDrives;
using layoutbinding::LibraryInUse;

}  // namespace

// ---- scrolling ----------------------------------------------------------------------------------

ScrollOffset TileLayout::MaxScroll(const ScrollGeometry& geometry) const {
  const double width = static_cast<double>(geometry.columns) * geometry.cell.x;
  const double height = static_cast<double>(geometry.rows) * geometry.cell.y;
  // Normally the end of the content stops at the end of the viewport; with scrolling to the end
  // allowed, the last line may come up to its start. Twenty rows of 50 in a viewport 300 high give
  // 1000 - 300 = 700, or 1000 - 50 = 950. Content smaller than the viewport gives 0, not a
  // negative range.
  return ScrollOffset(std::max(0.0, width - (m_AllowScrollToEnd ? geometry.cell.x : geometry.viewport.x)),
                      std::max(0.0, height - (m_AllowScrollToEnd ? geometry.cell.y : geometry.viewport.y)), 0);
}

ScrollOffset TileLayout::PreciseMaxScroll() {
  ScrollGeometry geometry;
  // A list without geometry has no range, so a clamped move puts it at its start.
  if (!Geometry(geometry)) return ScrollOffset();
  return MaxScroll(geometry);
}

Vector3F TileLayout::GetMaxScrollOffset() { return PreciseMaxScroll().ToFloat(); }

Vector3F TileLayout::GetScrollOffset() { return m_ScrollOffset.ToFloat(); }
Vector3F TileLayout::GetMomentum() { return m_Momentum; }
bool TileLayout::SupportsRelativeScrolling() { return true; }
bool TileLayout::SupportsAbsoluteScrolling() { return true; }
bool TileLayout::SupportsMomentum() { return true; }

// Call this after the offset has changed, because the glide restarts from the offset it finds.
// Clearing m_Snapping lets FollowLibrary look for a row to snap to again.
void TileLayout::ResetGlide() {
  RestartGlide(m_ScrollOffset);
  m_LibraryAnimating = false;
  m_Snapping = false;
}

void TileLayout::SetScrollOffset(Vector3F offset) { MoveTo(ScrollOffset(offset)); }

void TileLayout::MoveTo(const ScrollOffset& offset) {
  if (m_DisableScrollClamping) {
    // Unclamped, a value that is not finite would poison every later pass.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) {
      Debug::Trace("TileLayout::SetScrollOffset: the offset is not finite\n");
      return;
    }
    m_ScrollOffset = offset;
  } else {
    // The clamped branch sets x and y only and leaves z as it was; the unclamped one takes over
    // the whole offset.
    const ScrollOffset max = PreciseMaxScroll();
    // Positive infinity goes to the far end. Negative infinity and NaN go to 0, as neither is
    // greater than 0.
    m_ScrollOffset.x = std::isfinite(offset.x) ? std::clamp(offset.x, 0.0, max.x) : (offset.x > 0 ? max.x : 0);
    m_ScrollOffset.y = std::isfinite(offset.y) ? std::clamp(offset.y, 0.0, max.y) : (offset.y > 0 ? max.y : 0);
  }
  ResetGlide();
  RequestLayout();
}

void TileLayout::ApplyScrollDelta(Vector3F delta) {
  // Added in double precision: far into a long list a drag of one pixel still moves one pixel.
  MoveTo(ScrollOffset(m_ScrollOffset.x + delta.x, m_ScrollOffset.y + delta.y, m_ScrollOffset.z + delta.z));
}

void TileLayout::ResetScrolling() {
  m_ScrollOffset = ScrollOffset();
  // A glide under way goes on from the start, not from where it began.
  ResetGlide();
  RequestLayout();
}

void TileLayout::ApplyMomentum(Vector3F velocity) {
  m_Momentum = velocity;
  // The low momentum event may fire once more for the new motion.
  m_LowMomentumFired = false;
  ResetGlide();
  RequestLayout();
}

// Zero velocity takes the same route as any other, so it also restarts the glide from the present
// offset and drops a library animation and snapping.
void TileLayout::ClearMomentum() { ApplyMomentum(Vector3F(0, 0, 0)); }

void TileLayout::EnableMomentum() {
  m_MomentumEnabled = true;
  ClearMomentum();
}

void TileLayout::DisableMomentum() {
  m_MomentumEnabled = false;
  ClearMomentum();
}

bool TileLayout::IsScrolling() {
  if (LibraryDrives(m_pScrollInstance)) return m_pScrollInstance->IsScrolling();
  if (!m_MomentumEnabled) return false;
  return IsGliding();
}

bool TileLayout::SupportsSnapping() { return LibraryInUse(); }

void TileLayout::EnableSnapping() {
  // Without the library the request is ignored, and CalcHeight adds no space for snapping.
  if (SupportsSnapping()) m_SnappingEnabled = true;
}

void TileLayout::DisableSnapping() { m_SnappingEnabled = false; }

// One step of the built-in scrolling, run by each pass that reaches it with momentum on: an axis
// outside its range starts to settle, the glide and both axes advance, and then either another
// pass is requested or the motion is reported as finished.
void TileLayout::AdvanceScrolling(const ScrollOffset& max) {
  constexpr float kSettleMilliseconds = 400;
  // The settling flag keeps a return under way from being started anew in each pass, which would
  // begin its 400 ms again and again.
  if (m_ScrollOffset.x < 0 && !m_SettlingX) {
    m_LowMomentumFired = false;
    StartSettling(&ScrollOffset::x, m_ScrollOffset, 0, kSettleMilliseconds);
  }
  if (m_ScrollOffset.x > max.x && !m_SettlingX) {
    m_LowMomentumFired = false;
    StartSettling(&ScrollOffset::x, m_ScrollOffset, max.x, kSettleMilliseconds);
  }
  if (m_ScrollOffset.y < 0 && !m_SettlingY) StartSettling(&ScrollOffset::y, m_ScrollOffset, 0, kSettleMilliseconds);
  if (m_ScrollOffset.y > max.y && !m_SettlingY) StartSettling(&ScrollOffset::y, m_ScrollOffset, max.y, kSettleMilliseconds);
  TickGlide();
  // A glide that stops leaves the offset where the last moving frame put it. A handler of
  // onLowMomentum that lets the layout go ends the step.
  Lifeline::Hold hold(m_Lifeline);
  StepAxis(&ScrollOffset::x, m_ScrollOffset, false, LowMomentumThreshold, onLowMomentum);
  if (!hold.Holds()) return;
  StepAxis(&ScrollOffset::y, m_ScrollOffset, false, LowMomentumThreshold, onLowMomentum);
  if (!hold.Holds()) return;
  // The request keeps passes coming for as long as something moves; without it the glide would
  // stand still after one step.
  if (IsGliding() || m_ScrollOffset.y < 0 || m_ScrollOffset.y > max.y) {
    RequestLayout();
    DelayVirtualization();
  } else {
    // This fires in any such pass that ends at rest, even if nothing had moved before. A handler
    // that requests a layout will therefore be called again by the pass it causes.
    onMomentumFinish.Fire();
    if (hold.Holds()) EnableVirtualization();
  }
}

void TileLayout::DelayVirtualization() {
  IItemGenerator* generator = Generator();
  // The flag pairs the two hints: the generator gets one delay when motion begins and one release
  // when it ends, however many passes lie between.
  if (m_VirtualizationDelayed || !generator) return;
  m_VirtualizationDelayed = true;
  generator->HintDelayVirtualization();
}

void TileLayout::EnableVirtualization() {
  if (!m_VirtualizationDelayed) return;
  m_VirtualizationDelayed = false;
  if (IItemGenerator* generator = Generator()) generator->HintEnableVirtualization();
}

void TileLayout::JumpToIndex(unsigned index, ListAlignment::Value alignment, ListAlignmentOptions::Value options) {
  ScrollGeometry geometry;
  if (!Geometry(geometry) || index >= geometry.count) return;
  const ScrollOffset max = MaxScroll(geometry);
  const Vector3F& viewport = geometry.viewport;
  double row, column;
  Cell(index, geometry.rows, geometry.columns, row, column);
  const double left = column * geometry.cell.x, top = row * geometry.cell.y;
  const double right = left + geometry.cell.x, bottom = top + geometry.cell.y;
  // An axis without viewport extent, or whose item is already in view under the default alignment,
  // keeps the present offset.
  ScrollOffset target = m_ScrollOffset;
  if (viewport.x > 0) {
    switch (alignment & ListAlignment::kHorizontalMask) {
      case ListAlignment::Left:
        // Near the end of the list the item cannot reach the viewport's start, so the range limits
        // it: an item at 950 with a maximum of 700 gives 700.
        target.x = left < max.x ? left : max.x;
        break;
      case ListAlignment::Right:
        target.x = std::max(0.0, right - viewport.x);
        break;
      default:
        if (left < m_ScrollOffset.x)
          target.x = left;
        else if (right > m_ScrollOffset.x + viewport.x)
          target.x = right - viewport.x;
    }
  }
  if (viewport.y > 0) {
    switch (alignment & ListAlignment::kVerticalMask) {
      case ListAlignment::Top:
        target.y = top < max.y ? top : max.y;
        break;
      case ListAlignment::Bottom:
        target.y = std::max(0.0, bottom - viewport.y);
        break;
      default:
        // The default moves as little as possible. With a viewport 300 high at offset 100, an item
        // from 380 to 430 ends 30 below the visible part, so the target is 430 - 300 = 130.
        if (top < m_ScrollOffset.y)
          target.y = top;
        else if (bottom > m_ScrollOffset.y + viewport.y)
          target.y = bottom - viewport.y;
    }
  }
  if ((options & ListAlignmentOptions::Animate) == 0) {
    // The library is stopped first; still running, it would report positions that overwrite the
    // offset set here.
    if (LibraryInUse()) StopLibrary();
    ClearMomentum();
    MoveTo(target);
    return;
  }
  if (LibraryDrives(m_pScrollInstance)) {
    // The library carries the list there; the library pass ends the jump at the target.
    m_LibraryAnimating = false;
    // The direction stays 0 when the list is already at the target's height, and no animation is
    // requested. Otherwise its sign tells FollowLibrary when the target has been reached or
    // passed.
    m_LibraryDirection = 0;
    m_SettleTarget = target;
    const double distance = target.y - m_ScrollOffset.y;
    if (distance != 0) {
      m_LibraryDirection = distance > 0 ? 1.0f : -1.0f;
      m_LibraryAnimationRequested = true;
      m_LibraryAnimating = true;
    }
    RequestLayout();
    return;
  }
  // A settling already under way is dropped, so that the new one starts from the present offset.
  if (m_SettlingY) ClearMomentum();
  m_SettleTarget = target;
  constexpr float kJumpMilliseconds = 100;
  // The glide is only set up here. With momentum on, AdvanceScrolling carries it out in the passes
  // that follow.
  StartSettling(&ScrollOffset::y, m_ScrollOffset, target.y, kJumpMilliseconds);
  RequestLayout();
}

// ---- the library-driven scrolling ---------------------------------------------------------------

void TileLayout::SetLibraryLimits() {
  // Called ahead of the starts in FollowLibrary, so that the library works with the present
  // height, viewport and position. The instance must not be null.
  m_pScrollInstance->SetLimits(GetAllItemsHeight(), GetViewportHeight(), GetScrollPos());
}

void TileLayout::StopLibrary() {
  IQuenroScroll* instance = m_pScrollInstance;
  if (!instance || !instance->IsScrolling()) return;
  instance->Start(0);
  // Let it come to rest, briefly: at most ten asks, 10 ms apart.
  constexpr int kAsks = 10;
  QuenroScrollPoint position;
  // The position is asked for before the count is tested, so ten asks have nine sleeps between
  // them and block the caller for about 90 ms at most.
  for (int ask = 1; instance->GetNewPosition(&position) && ask < kAsks; ++ask) platform::Sleep(10);
}

bool TileLayout::CalculateTargetSnap(unsigned& index) {
  IQuenroScroll* instance = m_pScrollInstance;
  if (!instance || m_Orientation != Orientation::Vertical) return false;
  const float velocity = m_Momentum.y;
  const bool bouncing = velocity != 0 && instance->IsBouncing();
  // A list still moving fast is left to run on. Snapping is considered once it slows below
  // SnapDelta, comes to rest or bounces.
  if (velocity != 0 && !bouncing && std::fabs(velocity) >= SnapDelta) return false;
  ScrollGeometry geometry;
  if (!Geometry(geometry)) return false;
  const double row = std::trunc(static_cast<double>(m_ScrollOffset.y) * (1.0 / geometry.cell.y));
  double target = std::trunc(static_cast<double>(m_ScrollOffset.x) / geometry.cell.x) + row * geometry.columns;
  // At rest the nearer row wins. With rows of 50 and an offset of 130, the top lies in row 2, 30
  // past its start and 20 before row 3, so the target moves on by one row, which is three indices
  // in a grid of 3 columns.
  if (velocity == 0) {
    const double before = m_ScrollOffset.y - row * geometry.cell.y;
    const double after = (row + 1) * geometry.cell.y - m_ScrollOffset.y;
    if (before > after) target += geometry.columns;
  } else if (bouncing) {
    // A bounce snaps to the end it happens at: the last item when the offset is positive, the
    // first otherwise.
    target = m_ScrollOffset.y > 0 ? geometry.count - 1 : 0;
  } else if (velocity > 0) {
    // A slow move down goes on to the next row. A slow move up needs no change, as the row under
    // the top edge is the one whose start lies ahead.
    target += geometry.columns;
  }
  // A list pulled above its top snaps to the first index, not (through a negative one) to the last.
  index = static_cast<unsigned>(std::clamp(target, 0.0, static_cast<double>(geometry.count - 1)));
  return true;
}

// Takes over the position the library reports, then drives a jump under way or looks for a row to
// snap to, and at last corrects a rest beyond an end. The idle flag carries the outcome through
// these steps and decides whether another pass is needed.
void TileLayout::FollowLibrary(const Vector3F& viewport, float maxY) {
  IQuenroScroll* instance = m_pScrollInstance;
  bool idle = true;
  QuenroScrollPoint position;
  if (instance && viewport.y > 0 && instance->GetNewPosition(&position)) {
    const float y = static_cast<float>(position.y);
    // Velocity is the distance covered since the last offset, so it must be taken before the
    // offset is overwritten.
    const float velocity = y - m_ScrollOffset.y;
    m_Momentum.y = velocity;
    m_ScrollOffset.y = y;
    if (m_Snapping && velocity != 0) {
      // Divided by the velocity, this gives the number of passes left at the present speed. It is
      // negative when the list moves away from the target, and then the least speed is not
      // applied.
      const float remaining = m_SettleTarget.y - y;
      if (-MinSnapMomentum < velocity && velocity < MinSnapMomentum && remaining / velocity > MinDistanceMultiplier) {
        // Slow, and still far from the row: keep it going at the least snapping speed.
        SetLibraryLimits();
        instance->Start(velocity < 0 ? -MinSnapVelocity : MinSnapVelocity);
      } else if (m_LibraryAnimating && !m_LibraryAnimationRequested && std::fabs(remaining) > 1000) {
        // More than 1000 units are still to go in a jump that has already begun, so the full jump
        // speed is given again.
        SetLibraryLimits();
        instance->Start(m_LibraryDirection * kLibraryJumpSpeed);
      }
    }
    idle = false;
  }
  if (m_LibraryAnimating) {
    if (m_LibraryAnimationRequested) {
      m_LibraryAnimationRequested = false;
      if (instance) {
        SetLibraryLimits();
        // For a plain jump m_Snapping is still clear, and it starts at full speed. For a snap it
        // was set along with the request, so a library at rest only gets a slight push in the
        // right direction.
        if (!m_Snapping) {
          instance->Start(m_LibraryDirection * kLibraryJumpSpeed);
          m_Snapping = true;
        } else if (!instance->IsScrolling()) {
          instance->Start(m_LibraryDirection);
        }
      }
      // The jump has only begun: the list is not at rest, and the snapping just set must last.
      RequestLayout();
      idle = false;
    } else {
      const float remaining = m_SettleTarget.y - m_ScrollOffset.y;
      // The sign is tested because a frame can step over the target. Moving down to 500 and
      // finding the list at 512 leaves -12, which ends the jump and puts the offset back to 500.
      if ((m_LibraryDirection < 0 && remaining >= 0) || (m_LibraryDirection > 0 && remaining <= 0)) {
        // Reached or passed: the jump ends exactly at its target.
        m_LibraryAnimating = false;
        m_ScrollOffset.y = m_SettleTarget.y;
        if (instance) {
          SetLibraryLimits();
          instance->Start(0);
        }
        RequestLayout();
        idle = true;
      }
    }
  } else {
    unsigned index = 0;
    if (m_SnappingEnabled && !m_Snapping && CalculateTargetSnap(index)) {
      JumpToIndex(index, ListAlignment::Top, ListAlignmentOptions::Animate);
      // Set after the jump, since a jump that clears momentum also clears this flag. While it is
      // set, no further snap target is looked for.
      m_Snapping = true;
      idle = false;
    }
  }
  const bool outside = m_ScrollOffset.y < 0 || m_ScrollOffset.y > maxY;
  // The flag stays set until the list rests inside its range, so the correction is not started
  // afresh in each pass.
  if (!m_LibraryCorrected && instance && idle && outside) {
    // At rest beyond an end: the library is asked once to carry the list back.
    m_LibraryCorrected = true;
    SetLibraryLimits();
    instance->Start(instance->GetSpeed());
    idle = false;
  }
  if (!idle || outside) {
    RequestLayout();
    DelayVirtualization();
  } else {
    // Both flags are cleared before the event, so that a handler that starts a new jump does not
    // have its state wiped afterwards.
    m_Snapping = false;
    m_LibraryCorrected = false;
    Lifeline::Hold hold(m_Lifeline);
    onMomentumFinish.Fire();
    if (hold.Holds()) EnableVirtualization();
  }
}

}  // namespace tessel7
