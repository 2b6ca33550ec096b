// StandInLayout.h - a layout of one column of 40-pixel rows that binds to a generator and a host,
// unbinds and jumps as every layout must, and answers the rest plainly. For the tests of what
// surrounds layouts (the contract, the bindings).
#pragma once

#include "tessel7/foundation/Debug.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IListLayout.h"

namespace listtest {

using namespace tessel7;

// Keeps raw pointers to the generator and the host, so both must outlive the binding. Its one
// piece of scrolling state is m_Offset, whose y grows downwards, while the y of a point is 0 at
// the top and negative below it. Every answer about rows comes from the generator's count at that
// moment, and is 0 or -1 while unbound.
class StandInLayout : public IListLayout {
 public:
  // Unbinds a layout that is still bound, as the generator would otherwise keep a handler that
  // points to a destroyed object.
  ~StandInLayout() override {
    if (m_Initialized) Finalize();
  }

  bool IsInitialized() override { return m_Initialized; }
  void Initialize(IItemGenerator* generator, IItemHost* host) override {
    // A second binding first undoes the one before it, so that the old generator loses its handler
    // before m_Generator is overwritten.
    if (m_Initialized) {
      Assert(u"!m_Initialized");
      Finalize();
    }
    if (!generator) Assert(u"pGenerator != NULL");
    if (!host) Assert(u"pHost != NULL");
    m_Generator = generator;
    m_Host = host;
    if (m_Generator) m_Generator->ItemsAdded.ConnectMember(this, &StandInLayout::RequestLayout);
    m_Initialized = true;
    RequestLayout();
  }
  void Finalize() override {
    if (!m_Initialized) Assert(u"m_Initialized");
    if (m_Generator) {
      // The handler is taken off before the reset, so the reset can't call back into a layout that
      // is half unbound.
      m_Generator->ItemsAdded.DisconnectMember(this, &StandInLayout::RequestLayout);
      m_Generator->Reset();
    }
    // Must come before m_Host is cleared; after that the request would do nothing and the host
    // would not hear of the change.
    RequestLayout();
    m_Generator = nullptr;
    m_Host = nullptr;
    m_Initialized = false;
  }
  int GetIndexAtPoint(float, float y) override {
    // With an offset of 20, a point at y -30 lies 50 pixels into the list, and 50 / 40 gives row
    // 1. A point above the top or past the last row gives -1.
    const int row = static_cast<int>((m_Offset.y - y) / kRow);
    return y <= 0 && row < GetItemCount() ? row : -1;
  }

  void PerformLayout() override {}
  void UpdateItems(UpdateContext&) override {}
  bool GetAllowScrollToEnd() override { return false; }
  void SetAllowScrollToEnd(bool) override {}
  void ResetScrolling() override { m_Offset = Vector3F(0, 0, 0); }
  bool SupportsRelativeScrolling() override { return true; }
  void ApplyScrollDelta(Vector3F delta) override { m_Offset.y += delta.y; }
  bool SupportsAbsoluteScrolling() override { return true; }
  Vector3F GetScrollOffset() override { return m_Offset; }
  void SetScrollOffset(Vector3F offset) override { m_Offset = offset; }
  // The full height of the rows, with no viewport taken off: 10 rows give 400.
  Vector3F GetMaxScrollOffset() override { return Vector3F(0, kRow * GetItemCount(), 0); }
  bool SupportsMomentum() override { return true; }
  void ApplyMomentum(Vector3F) override {}
  Vector3F GetMomentum() override { return Vector3F(0, 0, 0); }
  void ClearMomentum() override {}
  void EnableMomentum() override {}
  void DisableMomentum() override {}
  bool IsScrolling() override { return false; }
  bool SupportsSnapping() override { return false; }
  void EnableSnapping() override {}
  void DisableSnapping() override {}
  bool AcceptsFocus() override { return GetItemCount() > 0; }
  bool AcceptFocus(FocusMovedDirection::Value) override { return false; }
  void NotifyChildHasFocus(SceneGraphObject*, SceneGraphObject*) override {}
  bool ProcessKey(KeyboardEvent::Value, Key&) override { return false; }
  using ILayout::JumpToIndex;
  void JumpToIndex(unsigned index, ListAlignment::Value alignment, ListAlignmentOptions::Value) override {
    // Bottom adds one pixel, so a test can read from the offset which alignment arrived: index 3
    // gives 120, or 121 with Bottom. The index is not held against the count.
    m_Offset.y = kRow * static_cast<float>(index) + (alignment == ListAlignment::Bottom ? 1 : 0);
  }
  void JumpToFirstVisible() override {}
  int GetVisibleHeadIndex() override { return -1; }
  int GetVisibleCount() override { return 0; }
  int GetItemCount() override { return m_Generator ? m_Generator->GetCount() : 0; }
  bool GetDisableVirtualization() override { return false; }
  void SetDisableVirtualization(bool) override {}
  int GetScrollPos() override { return static_cast<int>(m_Offset.y); }
  int GetAllItemsHeight() override { return static_cast<int>(kRow) * GetItemCount(); }
  int GetViewportHeight() override { return m_Host ? static_cast<int>(m_Host->GetViewport().y) : 0; }

 private:
  static constexpr float kRow = 40;
  static void Assert(const char16_t* expression) { Debug::AssertFailure(expression, u"StandInLayout", 0); }
  // Serves as the ItemsAdded handler too, and does nothing without a host.
  void RequestLayout() {
    if (m_Host) m_Host->RequestUpdate();
  }

  bool m_Initialized = false;
  IItemGenerator* m_Generator = nullptr;
  IItemHost* m_Host = nullptr;
  Vector3F m_Offset{0, 0, 0};
};

}  // namespace listtest
