// TileLayout.cpp - the grid layout: geometry, the layout pass, the selection node, focus, keys and
// the built-in scrolling (offset range, glide, settling, jumps).
#include "tessel7/lists/TileLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/clock.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/IQuenroScroll.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Node.h"

#include "LayoutBinding.h"
#include "ListBounds.h"

namespace tessel7 {

SwigTypeInfo* TileLayout::s_pvSwigType = nullptr;

namespace {

using layoutbinding::LibraryDrives;
using layoutbinding::LibraryInUse;
using layoutbinding::Side;

// A float quotient truncated to an unsigned count, kept within int range.
unsigned TruncatedCount(double value) {
  if (!(value >= 1)) return 1;
  return static_cast<unsigned>(std::min(value, static_cast<double>(std::numeric_limits<int>::max())));
}

int Truncate(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp<double>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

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

struct TileLayout::ScrollGeometry {
  Vector3F viewport{0, 0, 0};
  Vector3F cell{0, 0, 0};
  unsigned count = 0;
  unsigned rows = 0;
  unsigned columns = 0;
};

TileLayout::TileLayout() = default;

TileLayout::TileLayout(const TileLayout& other) = default;

// A layout that goes while bound (a script let go of one it bound itself) leaves its generator's
// events.
TileLayout::~TileLayout() { DisconnectGeneratorEvents(Generator()); }

void TileLayout::Assert(const char16_t* expression, int line) {
  Debug::AssertFailure(expression, u".\\src\\ListTileLayout", line);
}

// ---- binding ------------------------------------------------------------------------------------

bool TileLayout::IsInitialized() { return m_Initialized; }

void TileLayout::Initialize(IItemGenerator* generator, IItemHost* host) {
  if (!layoutbinding::ReadyToBind(*this, m_Initialized, generator, host, &Assert, __LINE__)) return;
  m_pGenerator = ostrim::WeakLink<IItemGenerator>(generator);
  m_pHost = host;
  m_HostNode = ostrim::WeakLink<Node>(host->GetHostObject());
  m_Lifeline.Rebind();
  Lifeline::Hold hold(m_Lifeline);
  ConnectGeneratorEvents(generator);
  RequestLayout();
  if (Node* selection = m_SelectionNode.get()) SetSelectionNode(selection);
  // Only a fully bound layout counts as initialized: the selection node's hooks run before. One
  // that they finalized or let go stays unbound.
  if (hold.Holds())
    m_Initialized = true;
  else if (!m_Initialized && m_pGenerator.Holds(generator->Flag()))
    Unbind();
}

void TileLayout::Finalize() {
  if (!m_Initialized) {
    Assert(u"m_Initialized", __LINE__);
    // Bound part-way (the selector hooks of Initialize are running): unbound all the same.
    if (m_pHost) Unbind();
    return;
  }
  m_Lifeline.Rebind();
  // A generator that has gone is reset by no one.
  if (IItemGenerator* generator = Generator()) {
    DisconnectGeneratorEvents(generator);
    generator->Reset();
  }
  RequestLayout();
  // The reset's handlers may have bound the layout anew (its list attached again as it leaves): it
  // ends unbound all the same, listening to no generator.
  Unbind();
  m_VirtualizationDelayed = false;
  m_Initialized = false;
}

void TileLayout::Unbind() {
  m_Lifeline.Rebind();
  DisconnectGeneratorEvents(Generator());
  m_pGenerator = {};
  m_pHost = nullptr;
  m_HostNode = {};
}

void TileLayout::ConnectGeneratorEvents(IItemGenerator* generator) {
  if (!generator) return;
  generator->Listen(this, true, &TileLayout::OnItemsAdded, &TileLayout::OnItemsRemoved, &TileLayout::OnItemsReplaced,
                    &TileLayout::OnItemsMoved, &TileLayout::OnCollectionReset);
  generator->SelectedIndexChanged.ConnectMember(this, &TileLayout::OnSelectionChanged);
}

void TileLayout::DisconnectGeneratorEvents(IItemGenerator* generator) {
  if (!generator) return;
  generator->Listen(this, false, &TileLayout::OnItemsAdded, &TileLayout::OnItemsRemoved, &TileLayout::OnItemsReplaced,
                    &TileLayout::OnItemsMoved, &TileLayout::OnCollectionReset);
  generator->SelectedIndexChanged.DisconnectMember(this, &TileLayout::OnSelectionChanged);
}

void TileLayout::OnItemsAdded(int, int) { RequestLayout(); }
void TileLayout::OnItemsRemoved(int, int) { RequestLayout(); }
void TileLayout::OnItemsReplaced(int, int) { RequestLayout(); }

void TileLayout::OnItemsMoved(int, int, int) {
  RequestLayout();
  OnCollectionReset();
}

void TileLayout::OnCollectionReset() {
  if (IItemGenerator* generator = Generator()) generator->Reset();
  RequestLayout();
}

void TileLayout::OnSelectionChanged(int, int index) {
  if (m_SelectionNode && index >= 0)
    ShowSelectionNode(index);
  else
    HideSelectionNode();
  RequestLayout();
}

ostrim::SwigScriptObject TileLayout::GetScriptObject() { return {s_pvSwigType, this, 0}; }

// ---- settings -----------------------------------------------------------------------------------

void TileLayout::SetItemSize(float x, float y, float z) { SetItemSize(Vector3F(x, y, z)); }

void TileLayout::SetItemSize(Vector3F size) {
  m_ItemSize = size;
  RequestLayout();
}

void TileLayout::SetOrientation(Orientation::Value orientation) {
  m_Orientation = orientation;
  RequestLayout();
}

void TileLayout::SetScrollBehavior(ScrollBehavior::Value behavior) {
  m_ScrollBehavior = behavior;
  RequestLayout();
}

bool TileLayout::GetBringSelectedIntoView() { return m_BringSelectedIntoView; }
void TileLayout::SetBringSelectedIntoView(bool bring) { m_BringSelectedIntoView = bring; }
bool TileLayout::GetRenderSelectionFirst() { return m_RenderSelectionFirst; }
void TileLayout::SetRenderSelectionFirst(bool first) { m_RenderSelectionFirst = first; }
bool TileLayout::GetDisableScrollClamping() { return m_DisableScrollClamping; }

void TileLayout::SetDisableScrollClamping(bool disable) {
  m_DisableScrollClamping = disable;
  RequestLayout();
}

bool TileLayout::GetDisableVirtualization() { return m_DisableVirtualization; }

void TileLayout::SetDisableVirtualization(bool disable) {
  m_DisableVirtualization = disable;
  RequestLayout();
}

bool TileLayout::GetAllowScrollToEnd() { return m_AllowScrollToEnd; }

void TileLayout::SetAllowScrollToEnd(bool allow) {
  m_AllowScrollToEnd = allow;
  RequestLayout();
}

void TileLayout::RequestLayout() {
  m_RequiresLayout = true;
  if (IItemHost* host = Host()) host->RequestUpdate();
}

bool TileLayout::RequiresLayout() { return m_RequiresLayout; }

int TileLayout::GetVisibleHeadIndex() { return m_VisibleHeadIndex; }
int TileLayout::GetVisibleCount() { return m_VisibleCount; }
int TileLayout::GetItemCount() {
  IItemGenerator* generator = Generator();
  return generator ? generator->GetCount() : 0;
}

// ---- geometry -----------------------------------------------------------------------------------

Vector3F TileLayout::GetViewport() { return layoutbinding::Viewport(Host()); }

Vector3F TileLayout::CalculateItemSize(const Vector3F& viewport) {
  Vector3F cell = m_ItemSize;
  if (cell.x == 0) cell.x = viewport.x;
  if (cell.y == 0) cell.y = viewport.y;
  // A side that cannot be a size stops the pass as a zero one does.
  cell.x = Side(cell.x);
  cell.y = Side(cell.y);
  return cell;
}

void TileLayout::CalculateRowsAndColumns(const Vector3F& viewport, const Vector3F& cell, unsigned count,
                                         unsigned& rows, unsigned& columns) {
  if (m_Orientation == Orientation::Vertical) {
    columns = TruncatedCount(cell.x > 0 ? static_cast<double>(viewport.x) / cell.x : 1);
    rows = count / columns + (count % columns ? 1 : 0);
  } else {
    rows = TruncatedCount(cell.y > 0 ? static_cast<double>(viewport.y) / cell.y : 1);
    columns = count / rows + (count % rows ? 1 : 0);
  }
}

void TileLayout::Cell(unsigned index, unsigned rows, unsigned columns, double& row, double& column) const {
  if (m_Orientation == Orientation::Vertical) {
    row = index / std::max(columns, 1u);
    column = index % std::max(columns, 1u);
  } else {
    column = index / std::max(rows, 1u);
    row = index % std::max(rows, 1u);
  }
}

Vector3F TileLayout::CalculateItemPosition(unsigned index, const Vector3F&, const Vector3F& origin,
                                           const Vector3F& cell, unsigned rows, unsigned columns) {
  // In a pass the origin is the offset's rest within its line, and lines count from that one.
  double row, column;
  Cell(index, rows, columns, row, column);
  (m_Orientation == Orientation::Vertical ? row : column) -= m_BaseLine;
  return Vector3F(static_cast<float>(column * cell.x - origin.x), static_cast<float>(origin.y - row * cell.y),
                  origin.z);
}

Vector3F TileLayout::CalculateItemPosition(unsigned index) {
  ScrollGeometry geometry;
  if (!Geometry(geometry) || index >= geometry.count) return Vector3F(0, 0, 0);
  double row, column;
  Cell(index, geometry.rows, geometry.columns, row, column);
  return Vector3F(static_cast<float>(column * geometry.cell.x), static_cast<float>(-row * geometry.cell.y), 0);
}

bool TileLayout::Geometry(ScrollGeometry& geometry) {
  IItemGenerator* generator = Generator();
  if (!generator) return false;
  const int count = generator->GetCount();
  if (count <= 0) return false;
  geometry.count = static_cast<unsigned>(count);
  geometry.viewport = GetViewport();
  geometry.cell = CalculateItemSize(geometry.viewport);
  if (geometry.cell.x == 0 || geometry.cell.y == 0) return false;
  CalculateRowsAndColumns(geometry.viewport, geometry.cell, geometry.count, geometry.rows, geometry.columns);
  return true;
}

Vector3F TileLayout::GetExtent(Vector3F viewport) {
  IItemGenerator* generator = Generator();
  if (!generator) return Vector3F(0, 0, 0);
  const int count = generator->GetCount();
  const Vector3F cell = CalculateItemSize(viewport);
  if (count <= 0 || cell.x == 0 || cell.y == 0) return Vector3F(0, 0, 0);
  unsigned rows, columns;
  CalculateRowsAndColumns(viewport, cell, static_cast<unsigned>(count), rows, columns);
  return Vector3F(static_cast<float>(columns) * cell.x, static_cast<float>(rows) * cell.y, 0);
}

void TileLayout::CalcHeight() {
  m_AllItemsHeight = 0;
  ScrollGeometry geometry;
  if (!Geometry(geometry)) return;
  int64_t height = static_cast<int64_t>(geometry.rows) * Truncate(geometry.cell.y);
  if (m_SnappingEnabled && m_AllowScrollToEnd) height += Truncate(geometry.viewport.y - geometry.cell.y);
  m_AllItemsHeight = static_cast<int>(std::clamp<int64_t>(height, 0, std::numeric_limits<int>::max()));
}

int TileLayout::GetAllItemsHeight() {
  CalcHeight();
  return m_AllItemsHeight;
}

int TileLayout::GetScrollPos() { return Truncate(m_ScrollOffset.y); }
int TileLayout::GetViewportHeight() { return Truncate(GetViewport().y); }

void TileLayout::GetRealizedViewport(Vector3F&, Vector3F&) {}

void TileLayout::CalculateVisibleIndices(const Vector3F& origin, const Vector3F& size, const Vector3F& offset,
                                         unsigned rows, unsigned columns, const Vector3F& cell, unsigned count,
                                         int& head, int& visible) {
  const bool vertical = m_Orientation == Orientation::Vertical;
  const double start = vertical ? static_cast<double>(origin.y) + offset.y : static_cast<double>(origin.x) + offset.x;
  const double end = start + (vertical ? size.y : size.x);
  const double side = vertical ? cell.y : cell.x;
  const double perLine = std::max(vertical ? columns : rows, 1u);
  const double firstLine = std::max(0.0, std::floor(start / side));
  const double endLine = std::ceil(end / side);
  const double first = firstLine * perLine;
  if (!(first < count) || endLine < 0) {
    head = 0;
    visible = 0;
    return;
  }
  head = static_cast<int>(first);
  const double span = endLine == firstLine ? 1 : endLine - firstLine;
  visible = static_cast<int>(std::min(span * perLine, static_cast<double>(count) - first));
}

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

// ---- selection node -----------------------------------------------------------------------------

void TileLayout::SetSelectionNode(Node* node) {
  IItemHost* const host = Host();
  Node* holder = node && host ? host->GetHostObject() : nullptr;
  for (const Asset* above : Asset::Lineage(holder))
    if (above == node) {
      // It would be its own child: refused, and one kept from before the layout had this host goes
      // (the list itself, or a node above it, named while the layout was unbound).
      if (m_SelectionNode.get() == node) m_SelectionNode = {};
      return;
    }
  m_SelectionNode = ostrim::WeakLink<Node>(node);
  if (holder && node->GetParent() != holder) {
    Lifeline::Hold hold(m_Lifeline);
    if (Asset* parent = node->GetParent()) parent->Detach(node);  // its handlers may let the layout go
    if (!hold.Holds() || !m_SelectionNode || !Host()) return;
    host->HostItem(node);
  }
  RequestLayout();
  IItemGenerator* generator = Generator();
  if (generator && generator->GetSelectedIndex() != -1)
    ShowSelectionNode(generator->GetSelectedIndex());
  else
    HideSelectionNode();
}

Node* TileLayout::GetSelectionNode() { return m_SelectionNode.get(); }

void TileLayout::ShowSelectionNode(int) {
  Node* selection = m_SelectionNode.get();
  if (!selection) return;
  // The hook may drop the node or give another.
  if (!ostrim::OfferHook(ExtendShowSelector, selection) && (selection = m_SelectionNode.get())) selection->SetVisible(true);
  RequestLayout();
}

void TileLayout::HideSelectionNode() {
  Node* selection = m_SelectionNode.get();
  if (!selection || !selection->GetVisible()) return;
  if (!ostrim::OfferHook(ExtendHideSelector, selection) && (selection = m_SelectionNode.get())) selection->SetVisible(false);
}

// ---- focus and keys -----------------------------------------------------------------------------

int TileLayout::GetIndexAtPoint(float x, float y) {
  const float v = -y;
  const Vector3F viewport = GetViewport();
  if (!(x >= 0 && x <= viewport.x && v >= 0 && v <= viewport.y)) return -1;
  ScrollGeometry geometry;
  if (!Geometry(geometry)) return -1;
  const double column = std::trunc((static_cast<double>(m_ScrollOffset.x) + x) / geometry.cell.x);
  const double row = std::trunc((static_cast<double>(m_ScrollOffset.y) + v) / geometry.cell.y);
  // A point in the margin beyond the last line of cells hits no cell (not one of the next line).
  if (m_Orientation == Orientation::Vertical ? column >= geometry.columns : row >= geometry.rows) return -1;
  const double index = m_Orientation == Orientation::Vertical ? row * geometry.columns + column
                                                              : column * geometry.rows + row;
  return index >= 0 && index < geometry.count ? static_cast<int>(index) : -1;
}

bool TileLayout::AcceptsFocus() {
  IItemGenerator* generator = Generator();
  return generator && generator->IsInitialized() && generator->GetCount() > 0;
}

bool TileLayout::AcceptFocus(FocusMovedDirection::Value direction) {
  if (!AcceptsFocus()) return false;
  const int last = m_VisibleCount > 0 ? m_VisibleHeadIndex + m_VisibleCount - 1 : 0;
  const int first = m_VisibleCount > 0 ? m_VisibleHeadIndex : 0;
  switch (direction) {
    case FocusMovedDirection::None: {
      const int selected = Generator()->GetSelectedIndex();
      return FocusIndex(selected < 0 ? 0 : selected);
    }
    case FocusMovedDirection::Up:
    case FocusMovedDirection::Left:
      return FocusIndex(last);
    case FocusMovedDirection::Down:
    case FocusMovedDirection::Right:
      return FocusIndex(first);
  }
  return false;
}

bool TileLayout::FocusIndex(int index) {
  IItemGenerator* const generator = Generator();
  if (!generator || !generator->IsInitialized() || index < 0 || index >= generator->GetCount()) return false;
  Lifeline::Hold hold(m_Lifeline);
  IListItem* item = generator->RealizeItem(static_cast<unsigned>(index));
  if (!item) {
    Debug::Trace("RealizeItem failed\n");
    return false;
  }
  if (!hold.Holds()) return false;
  Debug::Trace("HasFocus : %d\n", item->HasFocus() ? 1 : 0);
  if (item->HasFocus()) {
    generator->SelectIndex(index);
    return true;
  }
  // Handlers of the item's visibility or focus may remove it.
  const bool wasVisible = item->GetVisible();
  item->SetVisible(true);
  if (item->LifeEnded()) return false;
  if (item->Focus()) return true;
  if (!item->LifeEnded()) item->SetVisible(wasVisible);
  return false;
}

void TileLayout::NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject*) {
  IItemGenerator* const generator = Generator();
  if (!child || !generator || !generator->IsInitialized()) return;
  Lifeline::Hold hold(m_Lifeline);
  if (!generator->SelectObject(child) || !hold.Holds() || !m_BringSelectedIntoView) return;
  const int selected = generator->GetSelectedIndex();
  if (selected >= 0) JumpToIndex(static_cast<unsigned>(selected), ListAlignment::ClosestVertical,
                                 ListAlignmentOptions::Animate);
}

void TileLayout::JumpToFirstVisible() {
  if (m_VisibleCount > 0) FocusIndex(m_VisibleHeadIndex);
}

bool TileLayout::FocusVisible(bool last) {
  if (m_VisibleCount <= 0) return false;
  return FocusIndex(last ? m_VisibleHeadIndex + m_VisibleCount - 1 : m_VisibleHeadIndex);
}

bool TileLayout::ProcessKey(KeyboardEvent::Value event, Key& key) {
  IItemGenerator* const generator = Generator();
  if (event != KeyboardEvent::Down || !generator || !generator->IsInitialized() || !Host()) return false;
  enum : int32_t { kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSwipeLeft = 230, kSwipeRight = 231 };
  const int s = generator->GetSelectedIndex();
  const int32_t code = key.Code;
  if (m_ScrollBehavior == ScrollBehavior::Snake) {
    if (code == kUp) return s < 0 ? FocusVisible(true) : FocusIndex(s - 1);
    if (code == kDown) return s < 0 ? FocusVisible(false) : FocusIndex(s + 1);
    return false;
  }
  if (m_ScrollBehavior != ScrollBehavior::Normal) return false;
  const bool left = code == kLeft || code == kSwipeLeft;
  const bool right = code == kRight || code == kSwipeRight;
  if (!left && !right && code != kUp && code != kDown) return false;
  if (s < 0) return FocusVisible(code == kUp);
  unsigned rowsU = 1, columnsU = 1;
  const Vector3F viewport = GetViewport();
  CalculateRowsAndColumns(viewport, CalculateItemSize(viewport), static_cast<unsigned>(generator->GetCount()),
                          rowsU, columnsU);
  const int64_t rows = rowsU, columns = columnsU;
  const bool vertical = m_Orientation == Orientation::Vertical;
  int64_t target;
  if (left)
    target = vertical ? (s % columns == 0 ? -1 : s - 1) : s - rows;
  else if (right)
    target = vertical ? (s % columns == columns - 1 ? -1 : s + 1) : s + rows;
  else if (code == kUp)
    target = vertical ? s - columns : (s % rows == 0 ? -1 : s - 1);
  else
    target = vertical ? s + columns : (s % rows == rows - 1 ? -1 : s + 1);
  if (target < 0 || target > std::numeric_limits<int>::max()) return false;
  return FocusIndex(static_cast<int>(target));
}

// ---- scrolling ----------------------------------------------------------------------------------

ScrollOffset TileLayout::MaxScroll(const ScrollGeometry& geometry) const {
  const double width = static_cast<double>(geometry.columns) * geometry.cell.x;
  const double height = static_cast<double>(geometry.rows) * geometry.cell.y;
  return ScrollOffset(std::max(0.0, width - (m_AllowScrollToEnd ? geometry.cell.x : geometry.viewport.x)),
                      std::max(0.0, height - (m_AllowScrollToEnd ? geometry.cell.y : geometry.viewport.y)), 0);
}

ScrollOffset TileLayout::PreciseMaxScroll() {
  ScrollGeometry geometry;
  if (!Geometry(geometry)) return ScrollOffset();
  return MaxScroll(geometry);
}

Vector3F TileLayout::GetMaxScrollOffset() { return PreciseMaxScroll().ToFloat(); }

Vector3F TileLayout::GetScrollOffset() { return m_ScrollOffset.ToFloat(); }
Vector3F TileLayout::GetMomentum() { return m_Momentum; }
bool TileLayout::SupportsRelativeScrolling() { return true; }
bool TileLayout::SupportsAbsoluteScrolling() { return true; }
bool TileLayout::SupportsMomentum() { return true; }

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
    const ScrollOffset max = PreciseMaxScroll();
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
  m_LowMomentumFired = false;
  ResetGlide();
  RequestLayout();
}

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
  if (SupportsSnapping()) m_SnappingEnabled = true;
}

void TileLayout::DisableSnapping() { m_SnappingEnabled = false; }

void TileLayout::AdvanceScrolling(const ScrollOffset& max) {
  constexpr float kSettleMilliseconds = 400;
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
  if (IsGliding() || m_ScrollOffset.y < 0 || m_ScrollOffset.y > max.y) {
    RequestLayout();
    DelayVirtualization();
  } else {
    onMomentumFinish.Fire();
    if (hold.Holds()) EnableVirtualization();
  }
}

void TileLayout::DelayVirtualization() {
  IItemGenerator* generator = Generator();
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
  ScrollOffset target = m_ScrollOffset;
  if (viewport.x > 0) {
    switch (alignment & ListAlignment::kHorizontalMask) {
      case ListAlignment::Left:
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
        if (top < m_ScrollOffset.y)
          target.y = top;
        else if (bottom > m_ScrollOffset.y + viewport.y)
          target.y = bottom - viewport.y;
    }
  }
  if ((options & ListAlignmentOptions::Animate) == 0) {
    if (LibraryInUse()) StopLibrary();
    ClearMomentum();
    MoveTo(target);
    return;
  }
  if (LibraryDrives(m_pScrollInstance)) {
    // The library carries the list there; the library pass ends the jump at the target.
    m_LibraryAnimating = false;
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
  if (m_SettlingY) ClearMomentum();
  m_SettleTarget = target;
  constexpr float kJumpMilliseconds = 100;
  StartSettling(&ScrollOffset::y, m_ScrollOffset, target.y, kJumpMilliseconds);
  RequestLayout();
}

// ---- the library-driven scrolling ---------------------------------------------------------------

void TileLayout::SetLibraryLimits() {
  m_pScrollInstance->SetLimits(GetAllItemsHeight(), GetViewportHeight(), GetScrollPos());
}

void TileLayout::StopLibrary() {
  IQuenroScroll* instance = m_pScrollInstance;
  if (!instance || !instance->IsScrolling()) return;
  instance->Start(0);
  // Let it come to rest, briefly: at most ten asks, 10 ms apart.
  constexpr int kAsks = 10;
  QuenroScrollPoint position;
  for (int ask = 1; instance->GetNewPosition(&position) && ask < kAsks; ++ask) platform::Sleep(10);
}

bool TileLayout::CalculateTargetSnap(unsigned& index) {
  IQuenroScroll* instance = m_pScrollInstance;
  if (!instance || m_Orientation != Orientation::Vertical) return false;
  const float velocity = m_Momentum.y;
  const bool bouncing = velocity != 0 && instance->IsBouncing();
  if (velocity != 0 && !bouncing && std::fabs(velocity) >= SnapDelta) return false;
  ScrollGeometry geometry;
  if (!Geometry(geometry)) return false;
  const double row = std::trunc(static_cast<double>(m_ScrollOffset.y) * (1.0 / geometry.cell.y));
  double target = std::trunc(static_cast<double>(m_ScrollOffset.x) / geometry.cell.x) + row * geometry.columns;
  if (velocity == 0) {
    const double before = m_ScrollOffset.y - row * geometry.cell.y;
    const double after = (row + 1) * geometry.cell.y - m_ScrollOffset.y;
    if (before > after) target += geometry.columns;
  } else if (bouncing) {
    target = m_ScrollOffset.y > 0 ? geometry.count - 1 : 0;
  } else if (velocity > 0) {
    target += geometry.columns;
  }
  // A list pulled above its top snaps to the first index, not (through a negative one) to the last.
  index = static_cast<unsigned>(std::clamp(target, 0.0, static_cast<double>(geometry.count - 1)));
  return true;
}

void TileLayout::FollowLibrary(const Vector3F& viewport, float maxY) {
  IQuenroScroll* instance = m_pScrollInstance;
  bool idle = true;
  QuenroScrollPoint position;
  if (instance && viewport.y > 0 && instance->GetNewPosition(&position)) {
    const float y = static_cast<float>(position.y);
    const float velocity = y - m_ScrollOffset.y;
    m_Momentum.y = velocity;
    m_ScrollOffset.y = y;
    if (m_Snapping && velocity != 0) {
      const float remaining = m_SettleTarget.y - y;
      if (-MinSnapMomentum < velocity && velocity < MinSnapMomentum && remaining / velocity > MinDistanceMultiplier) {
        // Slow, and still far from the row: keep it going at the least snapping speed.
        SetLibraryLimits();
        instance->Start(velocity < 0 ? -MinSnapVelocity : MinSnapVelocity);
      } else if (m_LibraryAnimating && !m_LibraryAnimationRequested && std::fabs(remaining) > 1000) {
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
      m_Snapping = true;
      idle = false;
    }
  }
  const bool outside = m_ScrollOffset.y < 0 || m_ScrollOffset.y > maxY;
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
    m_Snapping = false;
    m_LibraryCorrected = false;
    Lifeline::Hold hold(m_Lifeline);
    onMomentumFinish.Fire();
    if (hold.Holds()) EnableVirtualization();
  }
}

}  // namespace tessel7
