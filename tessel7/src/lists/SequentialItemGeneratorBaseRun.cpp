// SequentialItemGeneratorBaseRun.cpp - the sequential generator's run of records: starting it,
// growing and shrinking it at both ends with group headers, hiding and trimming records outside the
// window, erasing records with their items held back until the run is consistent again, and the
// reset that empties it.
#include "tessel7/lists/SequentialItemGeneratorBase.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "ListBounds.h"

#include "SequentialItemGeneratorBaseDetail.h"

namespace tessel7 {

using sequentialitemgeneratorbase_detail::Assert;

// The run

template <class T>
void SequentialItemGeneratorBase<T>::DestroyDoomed() {
  // Run as a rearrangement ends, also while a failure unwinds it: a destruction cut off by the
  // process running out of memory still disposes of its item (GeneratorBase::Destroy), and the
  // others go on.
  while (!m_Doomed.empty()) {
    for (const Doomed& doomed : std::exchange(m_Doomed, {})) {
      try {
        DestroyStep(doomed.item, doomed.header);
      } catch (const std::bad_alloc&) {
      }
    }
  }
}

template <class T>
void SequentialItemGeneratorBase<T>::InsertRecord(int position, int index, bool header) {
  RealizedItem record;
  record.Index = index;
  record.IsHeader = header;
  m_RealizedItems.insert(m_RealizedItems.begin() + position, record);
  ++m_RunVersion;
  if (m_SelectedIndex >= position) ++m_SelectedIndex;
}

template <class T>
void SequentialItemGeneratorBase<T>::EraseRecord(int position) {
  VirtualizeRealizedItem(position);
  // An item an override of the step left on the record still waits with the record's erasure.
  const RealizedItem record = m_RealizedItems[position];
  // Room to queue its item before the record goes: an item can't be lost between the two.
  if (record.IsRealized && m_Doomed.size() == m_Doomed.capacity())
    m_Doomed.reserve(std::max<size_t>(8, 2 * m_Doomed.size()));
  m_RealizedItems.erase(m_RealizedItems.begin() + position);
  ++m_RunVersion;
  // A selected item goes with its record (Destroy deselects it).
  if (m_SelectedIndex == position)
    m_SelectedIndex = -1;
  else if (m_SelectedIndex > position)
    --m_SelectedIndex;
  if (record.IsRealized) m_Doomed.push_back({record.Item, record.IsHeader});
}

template <class T>
void SequentialItemGeneratorBase<T>::SetIndex(int position, int index) {
  m_RealizedItems.modify(m_RealizedItems.begin() + position, [index](RealizedItem& r) { r.Index = index; });
  ++m_RunVersion;
}

template <class T>
int SequentialItemGeneratorBase<T>::PositionOf(IListItem* item) const {
  // The item may have been destroyed by a handler: it is compared, never touched (its Node lies
  // behind a virtual base, which a cast would read).
  if (!item) return -1;
  const auto& byItem = m_RealizedItems.template get<2>();
  const auto found = byItem.find(item);
  if (found == byItem.end()) return -1;
  return static_cast<int>(m_RealizedItems.template project<0>(found) - m_RealizedItems.begin());
}

template <class T>
void SequentialItemGeneratorBase<T>::SetRealizedItemHidden(int index, bool hidden) {
  if (!InRun(index)) return;
  m_RealizedItems.modify(m_RealizedItems.begin() + index, [hidden](RealizedItem& r) { r.IsHidden = hidden; });
}

template <class T>
void SequentialItemGeneratorBase<T>::SetStartIndex(int index) {
  const bool inside = static_cast<unsigned>(index) < static_cast<unsigned>(GetCount());
  if (!inside) Assert(u"Index >= 0 && Index < GetCount()", 1530);
  Lifeline::Hold hold(m_Lifeline);
  Reset();
  if (!inside || !hold.Lives()) return;
  const unsigned version = m_RunVersion;
  const bool header = IsGrouping() && (index == 0 || GroupBoundaryAt(index, index - 1));
  // The handlers of the reset and of the hooks may have changed the collection or started a run.
  if (!hold.Lives() || version != m_RunVersion || !m_RealizedItems.empty() || index >= GetCount()) return;
  InsertRecord(0, index, header);
  m_HeadIndex = 0;
  m_TailIndex = 0;
}

template <class T>
bool SequentialItemGeneratorBase<T>::HasItemsBeforeHead() {
  if (m_RealizedItems.empty()) return false;
  const RealizedItem& head = m_RealizedItems[m_HeadIndex];
  return head.Index != 0 || (!head.IsHeader && IsGrouping());
}

template <class T>
bool SequentialItemGeneratorBase<T>::HasItemsAfterTail() {
  if (m_RealizedItems.empty()) return false;
  const RealizedItem& tail = m_RealizedItems[m_TailIndex];
  return tail.Index != GetCount() - 1 || tail.IsHeader;
}

template <class T>
bool SequentialItemGeneratorBase<T>::MovePreviousHead() {
  if (m_RealizedItems.empty()) {
    Assert(u"m_RealizedItems.size() != 0", 1560);
    return false;
  }
  if (m_HeadIndex > 0) {
    SetRealizedItemHidden(--m_HeadIndex, false);
    return true;
  }
  Lifeline::Hold hold(m_Lifeline);
  const unsigned version = m_RunVersion;
  const RealizedItem first = m_RealizedItems[0];
  const bool grouping = IsGrouping();
  if (first.Index == 0 && (first.IsHeader || !grouping)) return false;
  const bool header = grouping && !first.IsHeader && (first.Index == 0 || GroupBoundaryAt(first.Index, first.Index - 1));
  // A hook's handler that changed the run leaves nothing to grow from.
  if (!hold.Lives() || version != m_RunVersion || m_HeadIndex != 0) return false;
  InsertRecord(0, header ? first.Index : first.Index - 1, header);
  ++m_TailIndex;
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::MoveNextTail() {
  if (m_RealizedItems.empty()) {
    Assert(u"m_RealizedItems.size() != 0", 1580);
    return false;
  }
  if (m_TailIndex < GetRealizedItemCount() - 1) {
    SetRealizedItemHidden(++m_TailIndex, false);
    return true;
  }
  Lifeline::Hold hold(m_Lifeline);
  const unsigned version = m_RunVersion;
  const RealizedItem last = m_RealizedItems.back();
  if (last.Index >= GetCount()) Assert(u"CurrentTail.Index < GetCount()", 1588);
  const bool grouping = IsGrouping();
  if ((last.Index >= GetCount() - 1 && !last.IsHeader) || (last.IsHeader && !grouping)) return false;
  const bool item = grouping && last.IsHeader;
  const bool header = !item && grouping && GroupBoundaryAt(last.Index, last.Index + 1);
  if (!hold.Lives() || version != m_RunVersion || m_TailIndex != GetRealizedItemCount() - 1) return false;
  if (item)
    InsertRecord(GetRealizedItemCount(), last.Index, false);
  else
    InsertRecord(GetRealizedItemCount(), last.Index + 1, header);
  ++m_TailIndex;
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::MoveNextHead() {
  if (GetRealizedItemCount() < 2 || m_HeadIndex >= m_TailIndex) return false;
  SetRealizedItemHidden(m_HeadIndex++, true);
  NoteLetGo();
  RequestCleanup();
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::MovePreviousTail() {
  if (GetRealizedItemCount() < 2 || m_TailIndex <= m_HeadIndex) return false;
  SetRealizedItemHidden(m_TailIndex--, true);
  NoteLetGo();
  RequestCleanup();
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::TrimHead() {
  if (GetRealizedItemCount() < 2 || m_HeadIndex <= 0 || m_TailIndex <= 0) return false;
  Rearrangement rearrangement(*this);
  EraseRecord(0);
  --m_HeadIndex;
  --m_TailIndex;
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::TrimTail() {
  if (GetRealizedItemCount() < 2 || m_TailIndex >= GetRealizedItemCount() - 1) return false;
  Rearrangement rearrangement(*this);
  EraseRecord(GetRealizedItemCount() - 1);
  return true;
}

template <class T>
void SequentialItemGeneratorBase<T>::Reset() {
  Lifeline::Hold hold(m_Lifeline);
  ListBounds::Work work;
  // The run is empty before any handler runs, and handlers of the reset realize nothing, so that
  // no item is left over; the items are deleted, not kept.
  const bool resetting = std::exchange(m_Resetting, true);
  m_SelectedIndex = -1;
  m_SelectedItem = nullptr;
  do {
    std::vector<RealizedItem> records(m_RealizedItems.begin(), m_RealizedItems.end());
    m_RealizedItems.clear();
    m_HeadIndex = 0;
    m_TailIndex = 0;
    ++m_RunVersion;
    std::vector<Doomed> doomed = std::exchange(m_Doomed, {});
    for (const RealizedItem& record : records)
      if (record.IsRealized) doomed.push_back({record.Item, record.IsHeader});
    for (const Doomed& gone : doomed) DestroyStep(gone.item, gone.header);
  } while (!m_RealizedItems.empty() || !m_Doomed.empty());
  FreeRecycled();
  FreeRecycledHeaders();
  m_SelectedIndex = -1;
  m_SelectedItem = nullptr;
  m_Resetting = resetting;
}

template <class T>
int SequentialItemGeneratorBase<T>::RealizedIndexToCollectionIndex(int index) {
  return InRun(index) ? m_RealizedItems[index].Index : 0;
}

template <class T>
bool SequentialItemGeneratorBase<T>::IsRealizedItemAHeader(int index) {
  return InRun(index) && m_RealizedItems[index].IsHeader;
}

// The members defined here, for both kinds of entries.
#define INSTANTIATE_MEMBERS(T) \
  template void SequentialItemGeneratorBase<T>::DestroyDoomed(); \
  template void SequentialItemGeneratorBase<T>::InsertRecord(int, int, bool); \
  template void SequentialItemGeneratorBase<T>::EraseRecord(int); \
  template void SequentialItemGeneratorBase<T>::SetIndex(int, int); \
  template int SequentialItemGeneratorBase<T>::PositionOf(IListItem*) const; \
  template void SequentialItemGeneratorBase<T>::SetRealizedItemHidden(int, bool); \
  template void SequentialItemGeneratorBase<T>::SetStartIndex(int); \
  template bool SequentialItemGeneratorBase<T>::HasItemsBeforeHead(); \
  template bool SequentialItemGeneratorBase<T>::HasItemsAfterTail(); \
  template bool SequentialItemGeneratorBase<T>::MovePreviousHead(); \
  template bool SequentialItemGeneratorBase<T>::MoveNextTail(); \
  template bool SequentialItemGeneratorBase<T>::MoveNextHead(); \
  template bool SequentialItemGeneratorBase<T>::MovePreviousTail(); \
  template bool SequentialItemGeneratorBase<T>::TrimHead(); \
  template bool SequentialItemGeneratorBase<T>::TrimTail(); \
  template void SequentialItemGeneratorBase<T>::Reset(); \
  template int SequentialItemGeneratorBase<T>::RealizedIndexToCollectionIndex(int); \
  template bool SequentialItemGeneratorBase<T>::IsRealizedItemAHeader(int);

INSTANTIATE_MEMBERS(int)
INSTANTIATE_MEMBERS(ostrim::LuaObjectRef)

#undef INSTANTIATE_MEMBERS

}  // namespace tessel7
