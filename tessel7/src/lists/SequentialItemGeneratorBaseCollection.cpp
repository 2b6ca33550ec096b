// SequentialItemGeneratorBaseCollection.cpp - the sequential generator following its collection:
// entries added before or inside the run move and add records (and the headers the group function
// asks for), removed ones erase theirs with the selection moving on, any other change resets the
// run; each change is repeated to the generator's own listeners afterwards.
#include "tessel7/lists/SequentialItemGeneratorBase.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "SequentialItemGeneratorBaseDetail.h"

namespace tessel7 {

using sequentialitemgeneratorbase_detail::Assert;

// Following the collection

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsAdded(int index, int count) {
  Lifeline::Hold hold(m_Lifeline);
  const unsigned edit = ++m_CollectionEdits;
  if (!m_RealizedItems.empty() && count > 0) {
    if (index <= m_RealizedItems.front().Index)
      AddBeforeRun(index, count, edit);
    else if (index <= m_RealizedItems.back().Index)
      AddInsideRun(index, count, edit);
  }
  if (hold.Lives()) ItemsAdded.Fire(index, count);
}

template <class T>
void SequentialItemGeneratorBase<T>::AddBeforeRun(int index, int count, unsigned edit) {
  // The hooks are asked first, on the new contents; the run is rearranged once they are done.
  const unsigned version = m_RunVersion;
  const RealizedItem first = m_RealizedItems.front();
  const bool dropHeader = IsGrouping() && first.Index == index && first.IsHeader &&
                          !GroupBoundaryAt(first.Index + count, first.Index + count - 1);
  if (!Unedited(edit, version)) return;
  Rearrangement rearrangement(*this);
  for (int i = 0; i < GetRealizedItemCount(); ++i) SetIndex(i, m_RealizedItems[i].Index + count);
  if (dropHeader) {
    EraseRecord(0);
    if (m_HeadIndex > 0) --m_HeadIndex;
    if (m_TailIndex > 0) --m_TailIndex;
    // A header that was the window's only record leaves the next one as the window, shown.
    HideOutsideWindow();
  }
}

template <class T>
void SequentialItemGeneratorBase<T>::AddInsideRun(int index, int count, unsigned edit) {
  // The hooks first: the new records, and whether a boundary follows the new entries.
  const unsigned version = m_RunVersion;
  std::vector<std::pair<int, bool>> added;  // {entry, header}
  const bool grouping = IsGrouping();
  bool boundary = false;
  if (grouping) {
    for (int e = index; e < index + count; ++e) {
      if (GroupBoundaryAt(e, e - 1)) added.emplace_back(e, true);
      added.emplace_back(e, false);
    }
    boundary = GroupBoundaryAt(index + count - 1, index + count);
  } else {
    for (int e = index; e < index + count; ++e) added.emplace_back(e, false);
  }
  if (!Unedited(edit, version)) return;
  // The run is as it was when the change came, so some record lies at or after the new entries.
  const int records = GetRealizedItemCount();
  int n = 0;  // records before the new entries; P, the first record at or after them, stands at n
  while (n < records && m_RealizedItems[n].Index < index) ++n;
  if (n == records) return;
  // Whether P gains or loses its header: +1 gains one, -1 loses it.
  const bool headed = m_RealizedItems[n].IsHeader;
  const int headerOfP = !grouping ? 0 : boundary && !headed ? 1 : (!boundary && headed ? -1 : 0);
  Rearrangement rearrangement(*this);
  // The new records go in first, each taking its own memory: without memory for one, those put in
  // go again (they hold no item) and the run stands as it was. Then the records after them move on.
  int position = n;
  try {
    for (const auto& [entry, header] : added) {
      InsertRecord(position, entry, header);
      ++position;
    }
    if (headerOfP > 0) {
      InsertRecord(position, index + count, true);
      ++position;
    }
  } catch (...) {
    while (position > n) EraseRecord(--position);
    throw;
  }
  for (int i = position; i < GetRealizedItemCount(); ++i) SetIndex(i, m_RealizedItems[i].Index + count);
  if (headerOfP < 0) EraseRecord(position);
  // The window keeps its records: new ones before its head or after its tail are hidden with the
  // records around them, so that what is shown stays and scrolling reaches them in order. When P
  // was the head and lost its header, the record after it is the head.
  const int inserted = position - n;
  const int erased = headerOfP < 0 ? 1 : 0;
  const auto moved = [&](int old, bool tail) {
    if (old < n) return old;
    if (old == n && erased) return tail ? n + inserted - 1 : n + inserted;
    return old + inserted - erased;
  };
  const int last = GetRealizedItemCount() - 1;
  m_HeadIndex = std::min(moved(m_HeadIndex, false), last);
  m_TailIndex = std::clamp(moved(m_TailIndex, true), m_HeadIndex, last);
  HideOutsideWindow();
}

template <class T>
void SequentialItemGeneratorBase<T>::HideOutsideWindow() {
  for (int r = 0; r < GetRealizedItemCount(); ++r) {
    const bool hidden = r < m_HeadIndex || r > m_TailIndex;
    if (m_RealizedItems[r].IsHidden != hidden) SetRealizedItemHidden(r, hidden);
  }
}

template <class T>
bool SequentialItemGeneratorBase<T>::Unedited(unsigned edit, unsigned version) {
  if (m_CollectionEdits == edit && m_RunVersion == version) return true;
  // A hook's handler changed the collection again while this change was being followed, or changed
  // the run (a layout pass it forced): the run no longer tells which entries its records stand for,
  // and starts anew.
  Reset();
  return false;
}

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsRemoved(int index, int count) {
  Lifeline::Hold hold(m_Lifeline);
  const unsigned edit = ++m_CollectionEdits;
  const int moved = !m_RealizedItems.empty() && count > 0 ? RemoveFromRun(index, count, edit) : -1;
  if (!hold.Lives()) return;
  // The selection moved to the record that took the removed one's place: its item, once the
  // removed items are gone (and deselected), reads selected.
  if (moved >= 0 && moved == m_SelectedIndex && !m_SelectedItem && moved < GetRealizedItemCount() &&
      m_RealizedItems[moved].IsRealized) {
    m_SelectedItem = m_RealizedItems[moved].Item;
    m_SelectedItem->SetSelected(true);
    if (!hold.Lives()) return;
  }
  ItemsRemoved.Fire(index, count);
}

template <class T>
int SequentialItemGeneratorBase<T>::RemoveFromRun(int index, int count, unsigned edit) {
  // The hooks first: whether D, the first record after the removed entries among those the
  // cleanup keeps, gains or loses its header, asked on the new contents. Asked whenever the removed
  // entries end right before D's (its entry has another neighbour then), also when they took the
  // run's first records with them; entry 0 always starts a group.
  const unsigned version = m_RunVersion;
  const int records = GetRealizedItemCount();
  int first = 0;
  while (first < records - 1 && m_RealizedItems[first].IsHidden) ++first;
  int last = records - 1;
  while (last > first && m_RealizedItems[last].IsHidden) --last;
  int d = first;
  while (d <= last && m_RealizedItems[d].Index < index + count) ++d;
  int headerOfD = 0;  // +1 gains one, -1 loses it
  if (d <= last && m_RealizedItems[d].Index == index + count) {
    const RealizedItem after = m_RealizedItems[d];  // a copy: the hooks may change the run
    const int entry = after.Index - count;
    if (IsGrouping()) {
      const bool boundary = entry == 0 || GroupBoundaryAt(entry, entry - 1);
      headerOfD = boundary && !after.IsHeader ? 1 : (!boundary && after.IsHeader ? -1 : 0);
    }
  }
  if (!Unedited(edit, version)) return -1;
  Rearrangement rearrangement(*this);
  CleanupNow();
  const bool selectionRemoved = m_SelectedIndex >= 0 && m_SelectedIndex < GetRealizedItemCount() &&
                                m_RealizedItems[m_SelectedIndex].Index >= index &&
                                m_RealizedItems[m_SelectedIndex].Index < index + count;
  // Room to queue the item of every record the removal may erase, and D's new header, go in before
  // any record is erased or moved (the header moves with D): without memory for them the run
  // stands as it was.
  m_Doomed.reserve(m_Doomed.size() + static_cast<size_t>(GetRealizedItemCount()));
  if (headerOfD > 0) {
    int at = 0;
    while (at < GetRealizedItemCount() && m_RealizedItems[at].Index < index + count) ++at;
    if (at < GetRealizedItemCount()) InsertRecord(at, m_RealizedItems[at].Index, true);
  }
  int gapEnd = -1;  // where D (or its new header) stands once the removed records are gone
  for (int i = 0; i < GetRealizedItemCount();) {
    const int at = m_RealizedItems[i].Index;
    if (at >= index && at < index + count) {
      EraseRecord(i);
      continue;
    }
    if (at >= index + count) {
      if (at - count >= GetCount()) Assert(u"It->Index < GetCount()", 1760);
      SetIndex(i, at - count);
      if (gapEnd < 0) gapEnd = i;
    }
    ++i;
  }
  if (gapEnd >= 0 && headerOfD < 0) EraseRecord(gapEnd);
  const int left = GetRealizedItemCount();
  int leading = 0;
  while (leading < left && m_RealizedItems[leading].IsHidden) ++leading;
  int trailing = 0;
  while (trailing < left - leading && m_RealizedItems[left - 1 - trailing].IsHidden) ++trailing;
  if (left == 0) {
    m_HeadIndex = m_TailIndex = 0;
  } else {
    m_HeadIndex = leading < left ? leading : left - 1;
    m_TailIndex = std::max(m_HeadIndex, left - 1 - trailing);
    if (m_HeadIndex != 0) Assert(u"m_HeadIndex == 0", 1780);
    if (m_TailIndex != left - 1) Assert(u"m_TailIndex == m_RealizedItems.size() - 1", 1781);
  }
  // A removed selection moves to the first item record after the gap, whose entry now stands where
  // the removed one stood; with none, there is no selection.
  if (!selectionRemoved || gapEnd < 0) return -1;
  for (int i = gapEnd; i < left; ++i) {
    if (m_RealizedItems[i].IsHeader) continue;
    m_SelectedIndex = i;
    return i;
  }
  return -1;
}

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsReplaced(int index, int count) {
  ResetAndRepeat([&] { ItemsReplaced.Fire(index, count); });
}

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsMoved(int from, int to, int count) {
  ResetAndRepeat([&] { ItemsMoved.Fire(from, to, count); });
}

template <class T>
void SequentialItemGeneratorBase<T>::OnCollectionReset() {
  ResetAndRepeat([&] { CollectionReset.Fire(); });
}

// The members defined here, for both kinds of entries.
#define INSTANTIATE_MEMBERS(T) \
  template void SequentialItemGeneratorBase<T>::OnItemsAdded(int, int); \
  template void SequentialItemGeneratorBase<T>::AddBeforeRun(int, int, unsigned); \
  template void SequentialItemGeneratorBase<T>::AddInsideRun(int, int, unsigned); \
  template void SequentialItemGeneratorBase<T>::HideOutsideWindow(); \
  template bool SequentialItemGeneratorBase<T>::Unedited(unsigned, unsigned); \
  template void SequentialItemGeneratorBase<T>::OnItemsRemoved(int, int); \
  template int SequentialItemGeneratorBase<T>::RemoveFromRun(int, int, unsigned); \
  template void SequentialItemGeneratorBase<T>::OnItemsReplaced(int, int); \
  template void SequentialItemGeneratorBase<T>::OnItemsMoved(int, int, int); \
  template void SequentialItemGeneratorBase<T>::OnCollectionReset();

INSTANTIATE_MEMBERS(int)
INSTANTIATE_MEMBERS(ostrim::LuaObjectRef)

#undef INSTANTIATE_MEMBERS

}  // namespace tessel7
