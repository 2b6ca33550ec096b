// SequentialLayout.cpp - the window of records, its layout pass with gliding, clamping, placement
// and settling, jumps, hit testing, focus and keys.
#include "tessel7/SequentialLayout.h"

#include <algorithm>
#include <cmath>

#include "tessel7/Debug.h"
#include "tessel7/IItemHost.h"
#include "tessel7/IListItem.h"
#include "tessel7/ISequentialItemGenerator.h"
#include "tessel7/Key.h"
#include "tessel7/fixed.h"

namespace tessel7 {

namespace {

constexpr float kSettleMilliseconds = 400;

// A viewport side that is negative or not finite counts as 0.
float Side(float value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace

SwigTypeInfo* SequentialLayout::s_pvSwigType = nullptr;

void SequentialLayout::Assert(const char16_t* expression, int line) {
  Debug::AssertFailure(expression, u".\\src\\ListSequentialLayout", line);
}

ostrim::SwigScriptObject SequentialLayout::GetScriptObject() { return {s_pvSwigType, this, 0}; }

// Life cycle

void SequentialLayout::Initialize(ISequentialItemGenerator* generator, IItemHost* host) {
  if (m_Initialized) {
    Assert(u"!m_Initialized", __LINE__);
    Finalize();
  }
  if (!generator) Assert(u"pGenerator != NULL", __LINE__);
  if (!host) Assert(u"pHost != NULL", __LINE__);
  if (!generator || !host) return;
  m_pGenerator = generator;
  m_pHost = host;
  Listen(true);
  m_Initialized = true;
  RequestLayout();
}

void SequentialLayout::Finalize() {
  if (!m_Initialized) {
    Assert(u"m_Initialized", __LINE__);
    return;
  }
  Listen(false);
  m_pGenerator->Reset();
  RequestLayout();
  m_pGenerator = nullptr;
  m_pHost = nullptr;
  m_Initialized = false;
}

void SequentialLayout::Listen(bool on) {
  m_pGenerator->Listen(this, on, &SequentialLayout::OnItemsChanged, &SequentialLayout::OnItemsChanged,
                       &SequentialLayout::OnItemsReplaced, &SequentialLayout::OnItemsMoved,
                       &SequentialLayout::OnRunReset);
}

void SequentialLayout::OnItemsChanged(int, int) {
  m_RecalculateHeight = true;
  RequestLayout();
}

void SequentialLayout::OnRunReset() {
  m_RecalculateHeight = true;
  if (m_pGenerator) m_pGenerator->Reset();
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

int SequentialLayout::GetVisibleHeadIndex() {
  return m_pGenerator && m_VisibleHeadIndex != -1 ? m_VisibleHeadIndex : 0;
}

int SequentialLayout::GetItemCount() { return m_pGenerator ? m_pGenerator->GetCount() : 0; }

Vector3F SequentialLayout::Viewport() {
  if (!m_pHost) return Vector3F();
  const Vector3F viewport = m_pHost->GetViewport();
  return Vector3F(Side(viewport.x), Side(viewport.y), Side(viewport.z));
}

int SequentialLayout::GetViewportHeight() { return static_cast<int>(Viewport().y); }

// Scrolling

void SequentialLayout::ResetScrolling() {
  m_ScrollPos = -m_ScrollBase;
  m_ScrollOffset = Vector3F();
  RequestLayout();
}

void SequentialLayout::ApplyScrollDelta(Vector3F delta) {
  m_ScrollOffset = Vector3F(m_ScrollOffset.x + delta.x, m_ScrollOffset.y + delta.y, m_ScrollOffset.z + delta.z);
  m_ScrollPos += static_cast<int>(delta.y);
  m_LibraryAnimating = false;
  m_LibraryInterrupted = false;
  RequestLayout();
}

void SequentialLayout::SetScrollOffset(Vector3F offset) {
  m_ScrollOffset = offset;
  RequestLayout();
}

Vector3F SequentialLayout::GetMaxScrollOffset() { return Vector3F(0, EndLimit(Viewport().y), 0); }

float SequentialLayout::EndLimit(float viewportHeight) {
  float h = viewportHeight;
  if (m_AllowScrollToEnd && m_pGenerator && m_pGenerator->GetRealizedItemCount() > 0)
    h = Measure(m_pGenerator->GetTailIndex());
  return std::max(0.0f, m_HeadTop + m_WindowHeight - h);
}

void SequentialLayout::ApplyMomentum(Vector3F velocity) {
  m_Glide.Start(m_ScrollOffset, velocity);
  m_LibraryAnimating = false;
  RequestLayout();
}

void SequentialLayout::ClearMomentum() { ApplyMomentum(Vector3F()); }

void SequentialLayout::EnableMomentum() {
  m_MomentumEnabled = true;
  ClearMomentum();
}

void SequentialLayout::DisableMomentum() {
  m_MomentumEnabled = false;
  ClearMomentum();
}

void SequentialLayout::SettleY(float target) {
  m_Glide.Settle(&Vector3F::y, m_ScrollOffset, target, kSettleMilliseconds);
}

// The window

Vector3F SequentialLayout::Resolve(Vector3F size, const Vector3F& viewport) {
  if (size.x == 0) size.x = viewport.x;
  if (size.y == 0) size.y = viewport.y;
  return size;
}

float SequentialLayout::Measure(int r) {
  const Vector3F viewport = Viewport();
  return m_pGenerator->GetRealizedItemSize(r, viewport, Resolve(m_ItemSize, viewport), Resolve(m_HeaderSize, viewport))
      .y;
}

bool SequentialLayout::GrowHead() {
  if (!m_pGenerator->MovePreviousHead()) return false;
  const float h = Measure(m_pGenerator->GetHeadIndex());
  m_HeadTop -= h;
  m_WindowHeight += h;
  return true;
}

bool SequentialLayout::GrowTail() {
  if (!m_pGenerator->MoveNextTail()) return false;
  m_WindowHeight += Measure(m_pGenerator->GetTailIndex());
  return true;
}

void SequentialLayout::MaintainWindow(float viewportHeight) {
  if (m_DisableVirtualization) {
    while (GrowTail()) {
    }
    while (GrowHead()) {
    }
    return;
  }
  const float top = m_ScrollOffset.y;
  const float bottom = top + viewportHeight;
  while (m_HeadTop + m_WindowHeight < bottom && GrowTail()) {
  }
  while (m_HeadTop > top && GrowHead()) {
  }
  for (float h = Measure(m_pGenerator->GetHeadIndex()); m_HeadTop + h < top && m_pGenerator->MoveNextHead();
       h = Measure(m_pGenerator->GetHeadIndex())) {
    m_HeadTop += h;
    m_WindowHeight -= h;
  }
  for (float h = Measure(m_pGenerator->GetTailIndex());
       m_HeadTop + m_WindowHeight - h > bottom && m_pGenerator->MovePreviousTail();
       h = Measure(m_pGenerator->GetTailIndex()))
    m_WindowHeight -= h;
}

bool SequentialLayout::Clamp(float viewportHeight) {
  const bool after = m_pGenerator->HasItemsAfterTail();
  if (after && !m_pGenerator->HasItemsBeforeHead() && m_ScrollOffset.y < m_HeadTop) {
    m_ScrollOffset.y = m_HeadTop;
    return true;
  }
  if (after) return false;
  const float limit = EndLimit(viewportHeight);
  if (m_ScrollOffset.y <= limit) return false;
  m_ScrollOffset.y = limit;
  return true;
}

bool SequentialLayout::Inside(float top, float height, float viewportHeight) {
  return std::trunc(std::min(viewportHeight, top + height)) >= std::max(std::trunc(top), 0.0f);
}

void SequentialLayout::RequestLayout() {
  m_RequiresLayout = true;
  if (m_pHost) m_pHost->RequestUpdate();
}

void SequentialLayout::Place(float viewportHeight) {
  m_VisibleCount = 0;
  m_VisibleHeadIndex = -1;
  const auto place = [this, viewportHeight](int r, float top, bool count) {
    const float height = Measure(r);
    IListItem* item = m_pGenerator->GetItem(r);
    if (!item) {
      Assert(u"pNode != NULL", __LINE__);
      return height;
    }
    Node* node = item;
    const Vector3 position = node->GetPosition().Get();
    node->GetPosition().Set(Vector3(position.x, ostrim::FixedFromFloat(-top), position.z));
    const bool inside = Inside(top, height, viewportHeight);
    if (inside && count) {
      if (!m_pGenerator->IsRealizedItemAHeader(r)) ++m_VisibleCount;
      if (m_VisibleHeadIndex == -1) m_VisibleHeadIndex = m_pGenerator->RealizedIndexToCollectionIndex(r);
    }
    node->SetVisible(inside && height != 0);
    return height;
  };
  const float headTop = m_HeadTop - m_ScrollOffset.y;
  float top = headTop;
  for (int r = m_pGenerator->GetHeadIndex(); r < m_pGenerator->GetRealizedItemCount(); ++r) top += place(r, top, true);
  top = headTop;
  for (int r = m_pGenerator->GetHeadIndex() - 1; r >= 0; --r) {
    const float height = Measure(r);
    top -= height;
    place(r, top, false);
  }
}

void SequentialLayout::PerformLayout() {
  const Vector3F viewport = Viewport();
  if (viewport.x != m_LastViewport.x || viewport.y != m_LastViewport.y || viewport.z != m_LastViewport.z) {
    m_RequiresLayout = true;
    m_LastViewport = viewport;
  }
  if (!m_RequiresLayout || !m_pGenerator) return;
  m_RequiresLayout = false;
  if (m_pGenerator->GetCount() == 0) return;
  bool again = false;
  if (m_MomentumEnabled && m_Glide.IsMoving()) {
    m_Glide.Tick();
    m_Glide.Step(&Vector3F::x, m_ScrollOffset, true, LowMomentumThreshold, onLowMomentum);
    m_Glide.Step(&Vector3F::y, m_ScrollOffset, true, LowMomentumThreshold, onLowMomentum);
    if (!m_Glide.IsMoving()) onMomentumFinish.Fire();
  }
  Vector3F origin, size = viewport;
  GetRealizedViewport(origin, size);
  if (m_pGenerator->GetRealizedItemCount() == 0) {
    m_pGenerator->SetStartIndex(0);
    Measure(0);
    m_HeadTop = 0;
    m_RecalculateHeight = true;
  }
  if (m_pGenerator->GetRealizedItemCount() == 0) return;  // the generator made no record
  if (m_RecalculateHeight) {
    m_RecalculateHeight = false;
    m_WindowHeight = 0;
    for (int r = m_pGenerator->GetHeadIndex(); r <= m_pGenerator->GetTailIndex(); ++r) m_WindowHeight += Measure(r);
  }
  MaintainWindow(viewport.y);
  if (!m_MomentumEnabled && !m_DisableScrollClamping) again = Clamp(viewport.y);
  Place(viewport.y);
  if (m_MomentumEnabled) {
    if (!m_Glide.settlingY && !m_pGenerator->HasItemsAfterTail()) {
      const float limit = EndLimit(viewport.y);
      if (m_ScrollOffset.y > limit) SettleY(limit);
    }
    if (!m_Glide.settlingY && m_ScrollOffset.y < m_HeadTop && !m_pGenerator->HasItemsBeforeHead())
      SettleY(m_HeadTop);
    again = again || m_Glide.IsMoving();
  }
  onUpdateLayout.Fire();
  if (again) RequestLayout();
}

void SequentialLayout::UpdateItems(UpdateContext& context) {
  if (!m_pGenerator || !m_pGenerator->IsInitialized()) return;
  for (int r = m_pGenerator->GetRealizedItemCount() - 1; r >= 0; --r)
    if (IListItem* item = m_pGenerator->GetItem(r)) item->Update(context);
}

void SequentialLayout::JumpToIndex(unsigned index, ListAlignment::Value alignment, ListAlignmentOptions::Value) {
  if (!m_pGenerator || index >= static_cast<unsigned>(m_pGenerator->GetCount())) return;
  ClearMomentum();
  m_pGenerator->SetStartIndex(static_cast<int>(index));
  const float h = Measure(0);
  m_WindowHeight = h;
  m_HeadTop = 0;
  const float viewportHeight = Viewport().y;
  if (viewportHeight > 0) {
    m_ScrollOffset.y = (alignment & 3) == ListAlignment::Bottom ? h - viewportHeight : 0;
    m_AllItemsHeight = 10000000;
    m_ScrollPos = 5000000;
    m_ScrollBase = static_cast<int>(m_ScrollOffset.y) - 5000000;
  }
  RequestLayout();
}

int SequentialLayout::GetRealizedIndexAtPoint(float, float y) {
  if (!m_pGenerator || m_pGenerator->GetRealizedItemCount() == 0) return -1;
  const float v = -y;
  const float headTop = m_HeadTop - m_ScrollOffset.y;
  float top = headTop;
  for (int r = m_pGenerator->GetHeadIndex(); r < m_pGenerator->GetRealizedItemCount(); ++r) {
    const float height = Measure(r);
    if (m_pGenerator->GetItem(r) && top <= v && v < top + height) return r;
    top += height;
  }
  top = headTop;
  for (int r = m_pGenerator->GetHeadIndex() - 1; r >= 0; --r) {
    top -= Measure(r);
    if (m_pGenerator->GetItem(r) && top <= v && v < top + Measure(r)) return r;
  }
  return -1;
}

// Focus and keys

bool SequentialLayout::AcceptsFocus() {
  return m_pGenerator && m_pGenerator->IsInitialized() && m_pGenerator->GetCount() > 0;
}

bool SequentialLayout::AcceptFocus(FocusMovedDirection::Value direction) {
  if (!AcceptsFocus()) return false;
  const bool realized = m_pGenerator->GetRealizedItemCount() > 0;
  switch (direction) {
    case FocusMovedDirection::None: return FocusForward(std::max(0, m_pGenerator->GetSelectedIndex()));
    case FocusMovedDirection::Up:
    case FocusMovedDirection::Left: return realized && FocusBackward(m_pGenerator->GetTailIndex());
    case FocusMovedDirection::Down:
    case FocusMovedDirection::Right: return realized && FocusForward(m_pGenerator->GetHeadIndex());
  }
  return false;
}

bool SequentialLayout::FocusRecord(int r) {
  if (!m_pGenerator || !m_pGenerator->IsInitialized() || r < 0 || r >= m_pGenerator->GetRealizedItemCount())
    return false;
  IListItem* item = m_pGenerator->GetItem(r);
  if (!item) return false;
  const bool visible = item->GetVisible();
  item->SetVisible(true);
  const bool focused = item->Focus();
  if (!focused) item->SetVisible(visible);
  return focused;
}

bool SequentialLayout::FocusForward(int r) {
  RequestLayout();
  for (;; ++r) {
    if (r > m_pGenerator->GetTailIndex() && !GrowTail()) return false;
    if (FocusRecord(r)) return true;
  }
}

bool SequentialLayout::FocusBackward(int r) {
  RequestLayout();
  for (; r >= 0; --r)
    if (FocusRecord(r)) return true;
  while (GrowHead())
    if (FocusRecord(0)) return true;
  return false;
}

bool SequentialLayout::ProcessKey(KeyboardEvent::Value event, Key& key) {
  if (event != KeyboardEvent::Down || !m_pGenerator || !m_pGenerator->IsInitialized() ||
      m_pGenerator->GetRealizedItemCount() == 0)
    return false;
  enum : int32_t { kUp = 38, kDown = 40 };
  const int selected = m_pGenerator->GetSelectedIndex();
  if (key.Code == kUp) return selected < 0 ? FocusBackward(m_pGenerator->GetTailIndex()) : FocusBackward(selected - 1);
  if (key.Code == kDown) return selected < 0 ? FocusForward(m_pGenerator->GetHeadIndex()) : FocusForward(selected + 1);
  return false;
}

void SequentialLayout::NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject*) {
  if (!child || !m_pGenerator || !m_pGenerator->IsInitialized()) return;
  Node* node = dynamic_cast<Node*>(child);
  if (!node || !m_pGenerator->SelectObject(node) || !m_BringSelectedIntoView) return;
  const int selected = m_pGenerator->GetSelectedIndex();
  if (selected < 0 || selected >= m_pGenerator->GetRealizedItemCount()) return;
  float b = m_HeadTop;
  for (int r = m_pGenerator->GetHeadIndex(); r < selected; ++r) b += Measure(r);
  const float s = Measure(selected);
  const float viewportHeight = Viewport().y;
  if (b < m_ScrollOffset.y)
    SettleY(b);
  else if (b + s > m_ScrollOffset.y + viewportHeight)
    SettleY(b + s - viewportHeight);
  RequestLayout();
}

}  // namespace tessel7
