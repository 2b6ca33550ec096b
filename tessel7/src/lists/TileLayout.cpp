// TileLayout.cpp - the grid layout: binding, settings, geometry, the selection node, focus and keys.
// The layout pass and the built-in scrolling have sources of their own (TileLayoutPass.cpp,
// TileLayoutScrolling.cpp).
#include "tessel7/lists/TileLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tessel7/foundation/Debug.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Node.h"

#include "LayoutBinding.h"
#include "TileLayoutDetail.h"

namespace tessel7 {

SwigTypeInfo* TileLayout::s_pvSwigType = nullptr;

namespace {

using layoutbinding::Side;
using tilelayout_detail::Truncate;

// A float quotient truncated to an unsigned count, kept within int range.
unsigned TruncatedCount(double value) {
  // The test is negated so that NaN, which fails any comparison, also gives 1. Callers can
  // therefore divide by the result: a viewport 100 wide with cells 250 wide gives 0.4, hence one
  // column rather than none.
  if (!(value >= 1)) return 1;
  // The cap is applied while the value is still a double, because converting one beyond the
  // unsigned range is undefined. The fraction is dropped: 3.9 cells across make 3, as a cell that
  // fits only in part starts the next line.
  return static_cast<unsigned>(std::min(value, static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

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
  // A refusal returns before a member is assigned here, so an existing binding keeps its
  // generator, host and events.
  if (!layoutbinding::ReadyToBind(*this, m_Initialized, generator, host, &Assert, __LINE__)) return;
  m_pGenerator = ostrim::WeakLink<IItemGenerator>(generator);
  // The host is held as a plain pointer, with a weak link to its scene node beside it. Neither
  // keeps the host alive.
  m_pHost = host;
  m_HostNode = ostrim::WeakLink<Node>(host->GetHostObject());
  // Holds taken under an earlier binding must fail from here on. The hold below is taken after
  // this call, so that it watches the new binding only.
  m_Lifeline.Rebind();
  Lifeline::Hold hold(m_Lifeline);
  ConnectGeneratorEvents(generator);
  RequestLayout();
  // A selection node named while the layout was unbound was only remembered. Running the setter
  // again, now that there is a host, puts the node under the host's object and shows or hides it
  // for the generator's current selection.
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
  // Code further up the stack that holds the lifeline, such as a pass or FocusIndex whose handler
  // led here, finds its hold broken and stops when control returns to it.
  m_Lifeline.Rebind();
  // A generator that has gone is reset by no one.
  if (IItemGenerator* generator = Generator()) {
    // The events go before the reset, so that nothing the reset reports can reach
    // OnCollectionReset, which would call Reset again.
    DisconnectGeneratorEvents(generator);
    generator->Reset();
  }
  // This has to come before Unbind, while there is still a host to pass the request to.
  RequestLayout();
  // The reset's handlers may have bound the layout anew (its list attached again as it leaves): it
  // ends unbound all the same, listening to no generator.
  Unbind();
  m_VirtualizationDelayed = false;
  m_Initialized = false;
}

void TileLayout::Unbind() {
  m_Lifeline.Rebind();
  // The generator must still be reachable here: with the link cleared first there would be nothing
  // to disconnect from, and its events would go on calling this layout.
  DisconnectGeneratorEvents(Generator());
  m_pGenerator = {};
  m_pHost = nullptr;
  m_HostNode = {};
}

void TileLayout::ConnectGeneratorEvents(IItemGenerator* generator) {
  if (!generator) return;
  // Listen with true connects the handlers and with false disconnects them. A handler added to
  // this list belongs in DisconnectGeneratorEvents as well, or it would outlive the binding.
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

// A move is treated as a reset: the generator starts over instead of having its realized items
// shifted. Additions, removals and replacements only ask for a new pass.
void TileLayout::OnItemsMoved(int, int, int) {
  RequestLayout();
  OnCollectionReset();
}

void TileLayout::OnCollectionReset() {
  if (IItemGenerator* generator = Generator()) generator->Reset();
  RequestLayout();
}

// A negative index means that nothing is selected. Showing the node does not place it: the pass
// requested at the end moves it onto the selected item's cell, in RealizedItemCallback.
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
// This flag is read when a child gains focus, and the render order below when the items are
// updated, so neither setter needs a new pass.
void TileLayout::SetBringSelectedIntoView(bool bring) { m_BringSelectedIntoView = bring; }
bool TileLayout::GetRenderSelectionFirst() { return m_RenderSelectionFirst; }
void TileLayout::SetRenderSelectionFirst(bool first) { m_RenderSelectionFirst = first; }
bool TileLayout::GetDisableScrollClamping() { return m_DisableScrollClamping; }

void TileLayout::SetDisableScrollClamping(bool disable) {
  // The present offset is left as it is. MoveTo reads the flag, so the change is first felt at the
  // next move.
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
  // The flag is set even without a host, so a setting changed while unbound is still pending at
  // the first pass. A pass clears it before its work begins, which lets a request made by a
  // handler during the pass survive for the next one.
  m_RequiresLayout = true;
  if (IItemHost* host = Host()) host->RequestUpdate();
}

bool TileLayout::RequiresLayout() { return m_RequiresLayout; }

// Head and count are those of the last pass that worked them out, not of the present offset. When
// virtualization is off and the list is short enough, they span the whole list.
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
  // A zero side means as large as the viewport and is resolved at each call, so it follows a
  // resize. An item size of (100, 0) in a viewport of 400 by 300 gives cells of 100 by 300.
  if (cell.x == 0) cell.x = viewport.x;
  if (cell.y == 0) cell.y = viewport.y;
  // A side that cannot be a size stops the pass as a zero one does.
  cell.x = Side(cell.x);
  cell.y = Side(cell.y);
  return cell;
}

// The side across the scroll direction decides how many cells fit on a line, and the count decides
// the number of lines, rounded up. Vertically, 10 items 100 wide in a viewport 350 wide give 3
// columns and 3 full rows with 1 item over, so 4 rows.
void TileLayout::CalculateRowsAndColumns(const Vector3F& viewport, const Vector3F& cell, unsigned count,
                                         unsigned& rows, unsigned& columns) {
  if (m_Orientation == Orientation::Vertical) {
    // ProcessKey comes here without checking the cell, so a side of zero has to give one column
    // instead of a division by zero. The horizontal branch does the same for rows.
    columns = TruncatedCount(cell.x > 0 ? static_cast<double>(viewport.x) / cell.x : 1);
    rows = count / columns + (count % columns ? 1 : 0);
  } else {
    rows = TruncatedCount(cell.y > 0 ? static_cast<double>(viewport.y) / cell.y : 1);
    columns = count / rows + (count % rows ? 1 : 0);
  }
}

// Vertical grids fill row by row, horizontal ones column by column. With 3 cells to a line, index
// 7 is the second cell of the third line: row 2, column 1 vertically, or column 2, row 1
// horizontally. The division is done on integers, so a line number is whole before it becomes a
// double.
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
  // The line is counted from m_BaseLine to match the reduced origin. For rows 100 high and an
  // offset of 1030, the base line is 10 and the origin 30, so row 12 lands at 30 - 200 = -170, the
  // same as 1030 - 1200 but without large floats.
  Cell(index, rows, columns, row, column);
  (m_Orientation == Orientation::Vertical ? row : column) -= m_BaseLine;
  // Scene y grows upwards, so later rows get smaller y values and scrolling down raises the items,
  // while scrolling right moves them left.
  return Vector3F(static_cast<float>(column * cell.x - origin.x), static_cast<float>(origin.y - row * cell.y),
                  origin.z);
}

// This position is measured from the start of the list and ignores the scroll offset. An index out
// of range, or a list without geometry, gives the zero vector, which is also the place of index 0,
// so a caller cannot tell them apart.
Vector3F TileLayout::CalculateItemPosition(unsigned index) {
  ScrollGeometry geometry;
  if (!Geometry(geometry) || index >= geometry.count) return Vector3F(0, 0, 0);
  double row, column;
  Cell(index, geometry.rows, geometry.columns, row, column);
  return Vector3F(static_cast<float>(column * geometry.cell.x), static_cast<float>(-row * geometry.cell.y), 0);
}

// False means there is nothing to measure: no generator, no items, or a cell without a usable
// side. The structure may be partly filled by then and must not be read. On true, the count, rows
// and columns are at least 1 and the cell sides are not zero, so callers divide without checks of
// their own.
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

// The extent is worked out for the viewport passed in, not the layout's own, which is why Geometry
// is not used. Ten items of 100 by 50 in a width of 350 make 3 columns and 4 rows, so 300 by 200.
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
  // Cleared first, so that a list that has lost its geometry reports 0 and not its former height.
  m_AllItemsHeight = 0;
  ScrollGeometry geometry;
  if (!Geometry(geometry)) return;
  // The product is formed in 64 bits because rows times height can exceed an int. It is brought
  // back into int range only at the end.
  int64_t height = static_cast<int64_t>(geometry.rows) * Truncate(geometry.cell.y);
  // To let the last row snap to the top of the viewport, blank space is added below it: a viewport
  // 300 high with rows of 50 adds 250.
  if (m_SnappingEnabled && m_AllowScrollToEnd) height += Truncate(geometry.viewport.y - geometry.cell.y);
  m_AllItemsHeight = static_cast<int>(std::clamp<int64_t>(height, 0, std::numeric_limits<int>::max()));
}

int TileLayout::GetAllItemsHeight() {
  CalcHeight();
  return m_AllItemsHeight;
}

int TileLayout::GetScrollPos() { return Truncate(m_ScrollOffset.y); }
int TileLayout::GetViewportHeight() { return Truncate(GetViewport().y); }

// Both arguments stay as the caller set them. Pass gives a zero origin and the viewport's size, so
// the realized range is what the viewport covers.
void TileLayout::GetRealizedViewport(Vector3F&, Vector3F&) {}

void TileLayout::CalculateVisibleIndices(const Vector3F& origin, const Vector3F& size, const Vector3F& offset,
                                         unsigned rows, unsigned columns, const Vector3F& cell, unsigned count,
                                         int& head, int& visible) {
  const bool vertical = m_Orientation == Orientation::Vertical;
  const double start = vertical ? static_cast<double>(origin.y) + offset.y : static_cast<double>(origin.x) + offset.x;
  const double end = start + (vertical ? size.y : size.x);
  const double side = vertical ? cell.y : cell.x;
  const double perLine = std::max(vertical ? columns : rows, 1u);
  // Rounding down here and up for the end takes in lines that show only in part. A list pulled
  // above its start has a negative first line, which is raised to 0.
  const double firstLine = std::max(0.0, std::floor(start / side));
  const double endLine = std::ceil(end / side);
  const double first = firstLine * perLine;
  // The viewport lies wholly past the last item or before the first. Head is set to 0 too, so no
  // index out of range is left for the caller.
  if (!(first < count) || endLine < 0) {
    head = 0;
    visible = 0;
    return;
  }
  head = static_cast<int>(first);
  // A viewport without extent that sits exactly on a line boundary would span no lines; it still
  // gets one.
  const double span = endLine == firstLine ? 1 : endLine - firstLine;
  // The last line may be short: with 10 items, 3 to a line and head 9, only 1 is left.
  visible = static_cast<int>(std::min(span * perLine, static_cast<double>(count) - first));
}

// ---- selection node -----------------------------------------------------------------------------

void TileLayout::SetSelectionNode(Node* node) {
  IItemHost* const host = Host();
  // Without a node or a host there is no holder: the node is then just remembered, and Initialize
  // calls this again once the host is known.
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
    // The local host pointer may be used below only after these checks, since the detach may have
    // finalized the layout or cleared the node.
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

// The index is not needed, as the next pass finds the selected item itself. A hook that takes the
// call replaces the default of making the node visible.
void TileLayout::ShowSelectionNode(int) {
  Node* selection = m_SelectionNode.get();
  if (!selection) return;
  // The hook may drop the node or give another.
  if (!ostrim::OfferHook(ExtendShowSelector, selection) && (selection = m_SelectionNode.get())) selection->SetVisible(true);
  RequestLayout();
}

void TileLayout::HideSelectionNode() {
  Node* selection = m_SelectionNode.get();
  // A pass calls this whenever the selected item was not realized. Leaving early for a hidden node
  // keeps the hook from being run again and again.
  if (!selection || !selection->GetVisible()) return;
  if (!ostrim::OfferHook(ExtendHideSelector, selection) && (selection = m_SelectionNode.get())) selection->SetVisible(false);
}

// ---- focus and keys -----------------------------------------------------------------------------

int TileLayout::GetIndexAtPoint(float x, float y) {
  // Scene y grows upwards, so points inside the viewport have a y of zero or less. Turned round,
  // it counts downwards like the scroll offset.
  const float v = -y;
  const Vector3F viewport = GetViewport();
  // Written as a negated range test, so that NaN coordinates are refused as well.
  if (!(x >= 0 && x <= viewport.x && v >= 0 && v <= viewport.y)) return -1;
  ScrollGeometry geometry;
  if (!Geometry(geometry)) return -1;
  // With an offset of 120 down, a point 30 below the top and rows of 50, the row is 150 / 50 = 3.
  // In column 1 of a vertical grid with 3 columns that is index 10.
  const double column = std::trunc((static_cast<double>(m_ScrollOffset.x) + x) / geometry.cell.x);
  const double row = std::trunc((static_cast<double>(m_ScrollOffset.y) + v) / geometry.cell.y);
  // A point in the margin beyond the last line of cells hits no cell (not one of the next line).
  if (m_Orientation == Orientation::Vertical ? column >= geometry.columns : row >= geometry.rows) return -1;
  const double index = m_Orientation == Orientation::Vertical ? row * geometry.columns + column
                                                              : column * geometry.rows + row;
  // The last line may have empty cells: with 10 items in 3 columns, row 3 holds only index 9, so
  // the cell beside it, index 10, gives -1.
  return index >= 0 && index < geometry.count ? static_cast<int>(index) : -1;
}

bool TileLayout::AcceptsFocus() {
  IItemGenerator* generator = Generator();
  return generator && generator->IsInitialized() && generator->GetCount() > 0;
}

bool TileLayout::AcceptFocus(FocusMovedDirection::Value direction) {
  if (!AcceptsFocus()) return false;
  // Before a pass has found visible items, both ends fall back to index 0. Otherwise focus moving
  // up or left enters at the last visible item, and focus moving down or right at the first.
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

// Focus changes by key or direction all end here. Indices out of range are refused, so callers may
// pass a neighbour such as one before the first without checking it.
bool TileLayout::FocusIndex(int index) {
  IItemGenerator* const generator = Generator();
  if (!generator || !generator->IsInitialized() || index < 0 || index >= generator->GetCount()) return false;
  Lifeline::Hold hold(m_Lifeline);
  // The index may lie outside the visible range and have no item yet, so it is realized on demand.
  // That can run handlers, hence the check of the hold before the item is touched.
  IListItem* item = generator->RealizeItem(static_cast<unsigned>(index));
  if (!item) {
    Debug::Trace("RealizeItem failed\n");
    return false;
  }
  if (!hold.Holds()) return false;
  Debug::Trace("HasFocus : %d\n", item->HasFocus() ? 1 : 0);
  if (item->HasFocus()) {
    // An item that already has focus will not gain it again, so the selection that normally
    // follows through NotifyChildHasFocus is made directly.
    generator->SelectIndex(index);
    return true;
  }
  // Handlers of the item's visibility or focus may remove it.
  const bool wasVisible = item->GetVisible();
  // ArrangeItem hides items outside the viewport, so the item is shown before it is asked to take
  // focus. Once focused, ArrangeItem keeps it visible.
  item->SetVisible(true);
  if (item->LifeEnded()) return false;
  if (item->Focus()) return true;
  // Focus was refused: the item goes back to the visibility it had, unless a handler has removed
  // it.
  if (!item->LifeEnded()) item->SetVisible(wasVisible);
  return false;
}

void TileLayout::NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject*) {
  IItemGenerator* const generator = Generator();
  if (!child || !generator || !generator->IsInitialized()) return;
  Lifeline::Hold hold(m_Lifeline);
  // The order matters: the child is selected even when bringing it into view is switched off. The
  // hold is checked next because selection handlers may let the layout go.
  if (!generator->SelectObject(child) || !hold.Holds() || !m_BringSelectedIntoView) return;
  const int selected = generator->GetSelectedIndex();
  if (selected >= 0) JumpToIndex(static_cast<unsigned>(selected), ListAlignment::ClosestVertical,
                                 ListAlignmentOptions::Animate);
}

void TileLayout::JumpToFirstVisible() {
  if (m_VisibleCount > 0) FocusIndex(m_VisibleHeadIndex);
}

bool TileLayout::FocusVisible(bool last) {
  // With nothing visible there is no item to enter at, and ProcessKey reports the key as not
  // handled.
  if (m_VisibleCount <= 0) return false;
  return FocusIndex(last ? m_VisibleHeadIndex + m_VisibleCount - 1 : m_VisibleHeadIndex);
}

bool TileLayout::ProcessKey(KeyboardEvent::Value event, Key& key) {
  IItemGenerator* const generator = Generator();
  if (event != KeyboardEvent::Down || !generator || !generator->IsInitialized() || !Host()) return false;
  enum : int32_t { kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSwipeLeft = 230, kSwipeRight = 231 };
  const int s = generator->GetSelectedIndex();
  const int32_t code = key.Code;
  // Here up and down step through the list one index at a time, whatever the grid's columns. Left
  // and right are not taken.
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
  // Rows and columns are worked out from the present viewport and count, as those of the last pass
  // may be out of date.
  CalculateRowsAndColumns(viewport, CalculateItemSize(viewport), static_cast<unsigned>(generator->GetCount()),
                          rowsU, columnsU);
  // Signed 64-bit values let a step go below zero without wrapping and above the int range without
  // overflow.
  const int64_t rows = rowsU, columns = columnsU;
  const bool vertical = m_Orientation == Orientation::Vertical;
  int64_t target;
  // Steps along a line stop at its ends instead of wrapping, marked by -1. Vertically with 3
  // columns, right from index 5 gives -1 because 5 % 3 is 2, while down from 4 gives 7. The
  // divisor is the count from TruncatedCount, never zero.
  if (left)
    target = vertical ? (s % columns == 0 ? -1 : s - 1) : s - rows;
  else if (right)
    target = vertical ? (s % columns == columns - 1 ? -1 : s + 1) : s + rows;
  else if (code == kUp)
    target = vertical ? s - columns : (s % rows == 0 ? -1 : s - 1);
  else
    target = vertical ? s + columns : (s % rows == rows - 1 ? -1 : s + 1);
  // A step off the start or over the edge of a line is left unhandled. One past the last item gets
  // through here and is refused by FocusIndex.
  if (target < 0 || target > std::numeric_limits<int>::max()) return false;
  return FocusIndex(static_cast<int>(target));
}

}  // namespace tessel7
