// TileLayoutPass.cpp - the grid layout's pass: the rows and columns of the viewport, the range of
// items realized around the scroll offset (or the library's position), each item arranged in its
// cell and shown while it overlaps the viewport, and the update of the realized items.
#include "tessel7/lists/TileLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/scene/Node.h"

#include "LayoutBinding.h"
#include "ListBounds.h"
#include "TileLayoutDetail.h"

namespace tessel7 {

namespace {

using layoutbinding::LibraryDrives;
using tilelayout_detail::Truncate;

// Realized items updated from the highest index down.
struct UpdateWalker : IRealizedItemCallback {
  explicit UpdateWalker(UpdateContext& context) : context(context) {}
  void RealizedItemCallback(unsigned, IListItem* item, bool, void*) override {
    if (item) item->Update(context);
  }
  UpdateContext& context;
};

}  // namespace

struct TileLayout::PassRecord {
  Vector3F viewport;
  Vector3F offset;
  Vector3F cell;
  unsigned rows;
  unsigned columns;
  bool selectionPlaced;
};

// ---- the pass -----------------------------------------------------------------------------------

void TileLayout::PerformLayout() {
  if (LibraryDrives(m_pScrollInstance))
    PerformLayout2();
  else
    Pass(false);
}

void TileLayout::PerformLayout2() { Pass(true); }

void TileLayout::Pass(bool library) {
  // Each step may run script handlers; one that lets the layout go or finalizes it ends the pass.
  Lifeline::Hold hold(m_Lifeline);
  ListBounds::Work work;
  const Vector3F viewport = GetViewport();
  if (viewport.x != m_LastViewport.x || viewport.y != m_LastViewport.y || viewport.z != m_LastViewport.z)
    m_RequiresLayout = true;
  m_LastViewport = viewport;
  // The generator as the pass begins: one its handlers let go of stays readable until the pass is
  // over, and the pass stops once they let go of the layout.
  IItemGenerator* const generator = Generator();
  if (!RequiresLayout() || !generator) {
    EnableVirtualization();
    return;
  }
  m_RequiresLayout = false;
  const int count = generator->GetCount();
  if (count <= 0) {
    // An empty list has nothing to show and nowhere to move: it rests at its start, so that
    // entries added later show at once.
    m_VisibleHeadIndex = 0;
    m_VisibleCount = 0;
    if (m_ScrollOffset.x != 0 || m_ScrollOffset.y != 0 || IsGliding()) {
      m_ScrollOffset = ScrollOffset(0, 0, m_ScrollOffset.z);
      m_Momentum = Vector3F(0, 0, 0);
      ResetGlide();
    }
    EnableVirtualization();
    if (hold.Holds()) HideSelectionNode();
    return;
  }
  const Vector3F cell = CalculateItemSize(viewport);
  if (cell.x == 0 || cell.y == 0) return;
  unsigned rows, columns;
  CalculateRowsAndColumns(viewport, cell, static_cast<unsigned>(count), rows, columns);
  if (m_MomentumEnabled) {
    ScrollGeometry geometry;
    geometry.viewport = viewport;
    geometry.cell = cell;
    geometry.count = static_cast<unsigned>(count);
    geometry.rows = rows;
    geometry.columns = columns;
    if (library)
      FollowLibrary(viewport, MaxScroll(geometry).y);
    else
      AdvanceScrolling(MaxScroll(geometry));
    if (!hold.Holds()) return;
  }
  Vector3F origin(0, 0, 0);
  Vector3F size = viewport;
  GetRealizedViewport(origin, size);
  if (!hold.Holds()) return;
  // Far into a long list the steps below work from the line the offset is in, so that their float
  // geometry holds small numbers: they get the offset's rest within that line, and positions count
  // the lines from it.
  const bool vertical = m_Orientation == Orientation::Vertical;
  const unsigned perLine = std::max(vertical ? columns : rows, 1u);
  const double side = vertical ? cell.y : cell.x;
  const double along = vertical ? m_ScrollOffset.y : m_ScrollOffset.x;
  const double start = along + (vertical ? origin.y : origin.x);  // of the realized viewport
  const double lines = std::clamp(std::floor(start / side), 0.0, static_cast<double>((count - 1) / perLine));
  const BaseLine base(m_BaseLine, static_cast<unsigned>(lines));
  Vector3F offset = m_ScrollOffset.ToFloat();
  (vertical ? offset.y : offset.x) = static_cast<float>(along - lines * side);
  const unsigned skipped = m_BaseLine * perLine;
  // A pass realizes at most what can be on screen at the smallest item size; DisableVirtualization
  // realizes every item of a list no longer than that, and a longer one is virtualized all the same.
  const unsigned most = ListBounds::MostItems(vertical ? viewport.y : viewport.x, vertical ? viewport.x : viewport.y);
  const bool everything = m_DisableVirtualization && static_cast<unsigned>(count) <= most;
  if (m_DisableVirtualization && !everything)
    ListBounds::Say(m_BoundsSaid, ListBounds::kVirtualized, Host(), [&] {
      return u"DisableVirtualization over " + ListBounds::Number(count) + u" items, more than " +
             ListBounds::Number(most) + u", " + ListBounds::Fit(viewport) + u": it is virtualized all the same";
    });
  if (!hold.Holds()) return;  // a handler of the trace let the layout go
  int head = 0;
  int visible = count;
  if (!everything) {
    CalculateVisibleIndices(origin, size, offset, rows, columns, cell, static_cast<unsigned>(count) - skipped, head,
                            visible);
    if (visible > 0) head += static_cast<int>(skipped);
    if (static_cast<unsigned>(visible) > most) {
      ListBounds::Say(m_BoundsSaid, ListBounds::kItemsPerPass, Host(), [&] {
        return u"a pass realized " + ListBounds::Number(most) + u" of the " + ListBounds::Number(visible) +
               u" items it shows, " + ListBounds::Fit(viewport);
      });
      visible = static_cast<int>(most);
      if (!hold.Holds()) return;
    }
    if (head > 0) generator->VirtualizeItemsUpTo(static_cast<unsigned>(head - 1));
    if (!hold.Holds()) return;
    generator->VirtualizeItemsFrom(static_cast<unsigned>(head + visible));
    if (!hold.Holds()) return;
  }
  m_VisibleHeadIndex = head;
  m_VisibleCount = visible;
  RealizeRange(static_cast<unsigned>(head), static_cast<unsigned>(visible), viewport, offset, cell, rows, columns);
  if (!hold.Holds() || !Generator()) return;
  PassRecord record{viewport, offset, cell, rows, columns, false};
  generator->ForEachRealizedItem(this, &record);
  if (!hold.Holds()) return;
  if (!record.selectionPlaced) HideSelectionNode();
  if (hold.Holds()) onUpdateLayout.Fire();
}

void TileLayout::RealizeRange(unsigned head, unsigned count, const Vector3F&, const Vector3F&, const Vector3F&,
                              unsigned, unsigned) {
  if (IItemGenerator* generator = Generator()) generator->RealizeItemRange(head, count);
}

void TileLayout::RealizedItemCallback(unsigned index, IListItem* item, bool flag, void* context) {
  Lifeline::Hold hold(m_Lifeline);
  auto& record = *static_cast<PassRecord*>(context);
  ArrangeItem(index, item, record.viewport, record.offset, record.cell, record.rows, record.columns, flag);
  if (!hold.Holds()) return;
  Node* selection = m_SelectionNode.get();
  IItemGenerator* generator = Generator();
  if (selection && generator && static_cast<int>(index) == generator->GetSelectedIndex()) {
    selection->SetVisible(true);
    ArrangeItem(index, selection, record.viewport, record.offset, record.cell, record.rows, record.columns,
                false);
    record.selectionPlaced = true;
  }
}

void TileLayout::ArrangeItem(unsigned index, Node* node, const Vector3F& viewport, const Vector3F& offset,
                             const Vector3F& cell, unsigned rows, unsigned columns, bool immediate) {
  if (!node) return;
  const Vector3F position = CalculateItemPosition(index, viewport, offset, cell, rows, columns);
  SetItemPosition(index, node, viewport, offset, cell, rows, columns, position, immediate);
  if (node->LifeEnded()) return;  // a handler of the placement removed the item
  const int64_t top = Truncate(-position.y);
  const int64_t bottom = top + Truncate(cell.y);
  const int64_t shown = std::min<int64_t>(Truncate(viewport.y), bottom);
  node->SetVisible(shown >= std::max<int64_t>(top, 0) || node->HasFocus());
}

void TileLayout::SetItemPosition(unsigned, Node* node, const Vector3F&, const Vector3F&, const Vector3F&, unsigned,
                                 unsigned, const Vector3F& position, bool) {
  node->GetPosition().Set(Vector3(ostrim::FixedFromFloat(position.x), ostrim::FixedFromFloat(position.y),
                                  ostrim::FixedFromFloat(position.z)));
}

void TileLayout::UpdateItems(UpdateContext& context) {
  Lifeline::Hold hold(m_Lifeline);
  ListBounds::Work work;
  Node* selection = m_SelectionNode.get();
  if (m_RenderSelectionFirst && selection) selection->Update(context);
  if (IItemGenerator* generator = Generator(); hold.Holds() && generator && generator->IsInitialized()) {
    UpdateWalker walker(context);
    generator->ForEachRealizedItemReverse(&walker, nullptr);
  }
  selection = m_SelectionNode.get();
  if (hold.Holds() && !m_RenderSelectionFirst && selection) selection->Update(context);
}

}  // namespace tessel7
