// SequentialItemGeneratorBase.cpp - the run of records of a sequential list: growing and
// shrinking it at both ends with group headers, realizing and recycling items, the deferred
// cleanup, sizes, selection, and following the collection.
#include "tessel7/SequentialItemGeneratorBase.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/debug.h"
#include "tessel7/Debug.h"
#include "tessel7/IItemHost.h"

namespace tessel7 {

namespace {

constexpr char16_t kSource[] = u"include\\ListSequentialGenerator";
// How long one cleanup pass removes records before it yields, unless too many wait.
constexpr uint32_t kCleanupSliceMs = 20;

void Assert(const char16_t* expression, int line) { Debug::AssertFailure(expression, kSource, line); }

constexpr GeneratorSettings<ISequentialItemGenerator>::Traces kTraces = {
    kSource, 1402, 1406, 1420,
    u"SequentialItemGeneratorBase::Initialize: the host has no dispatcher, hidden records wait for a reset\n"};

// The auto-test dump's lines go to the system debug output (ASCII text).
void DumpLine(const std::string& text) { platform::DebugOutput(std::u16string(text.begin(), text.end())); }

// A height that is negative or not a number counts as 0.
Vector3F SoundSize(Vector3F size) {
  if (!std::isfinite(size.y) || size.y < 0) size.y = 0;
  return size;
}

}  // namespace

template <class T>
SwigTypeInfo* SequentialItemGeneratorBase<T>::s_pvSwigType = nullptr;

template <class T>
SequentialItemGeneratorBase<T>::SequentialItemGeneratorBase(ICollection<T>* collection)
    : GeneratorSettings(kTraces), m_LastMoveTick(platform::TickCount()) {
  Listen(true);
  SetCollection(collection);
}

template <class T>
SequentialItemGeneratorBase<T>::~SequentialItemGeneratorBase() {
  if (!m_RealizedItems.empty()) Assert(u"m_RealizedItems.empty()", 1388);
  if (!m_RecycledItems.empty()) Assert(u"m_RecycledItems.empty()", 1389);
  if (!m_RecycledHeaders.empty()) Assert(u"m_RecycledHeaders.empty()", 1390);
  m_Link.Cancel();
  Listen(false);
  for (const RealizedItem& record : m_RealizedItems) delete record.Item;
  m_RealizedItems.clear();
  for (IListItem* item : m_RecycledItems) delete item;
  for (IListItem* item : m_RecycledHeaders) delete item;
}

template <class T>
ostrim::SwigScriptObject SequentialItemGeneratorBase<T>::GetScriptObject() {
  return {s_pvSwigType, this, 0};
}

// The collection

template <class T>
void SequentialItemGeneratorBase<T>::Listen(bool on) {
  m_View.Listen(this, on, &SequentialItemGeneratorBase::OnItemsAdded, &SequentialItemGeneratorBase::OnItemsRemoved,
                &SequentialItemGeneratorBase::OnItemsReplaced, &SequentialItemGeneratorBase::OnItemsMoved,
                &SequentialItemGeneratorBase::OnCollectionReset);
}

template <class T>
void SequentialItemGeneratorBase<T>::SetCollection(ICollection<T>* collection) {
  if (collection == m_View.GetCollection().get()) return;
  m_View.SetCollection(collection);  // announces a reset, which resets the run
}

template <class T>
typename SequentialItemGeneratorBase<T>::CollectionPtr SequentialItemGeneratorBase<T>::GetCollection() {
  return m_View.GetCollection();
}

template <class T>
const T* SequentialItemGeneratorBase<T>::Entry(int index) const {
  if (index < 0 || index >= m_View.GetCount()) return nullptr;
  return &m_View.GetItem(index);
}

template <class T>
const T& SequentialItemGeneratorBase<T>::GetDataByRealizedIndex(int index) {
  static const T kEmpty{};
  const T* entry = InRun(index) ? Entry(m_RealizedItems[index].Index) : nullptr;
  return entry ? *entry : kEmpty;
}

// Grouping

template <class T>
bool SequentialItemGeneratorBase<T>::CanCreateHeaders() {
  return ostrim::AskCanCreateHeaders(ExtendCanCreateHeaders);
}

template <class T>
bool SequentialItemGeneratorBase<T>::HasGroupFunction() {
  return ScriptGroupFunction.GetConnectedCount() > 0;
}

template <class T>
bool SequentialItemGeneratorBase<T>::IsGrouping() {
  return CanCreateHeaders() && HasGroupFunction();
}

template <class T>
bool SequentialItemGeneratorBase<T>::IsGroupBoundary(const T& first, const T& second) {
  if (!HasGroupFunction()) Assert(u"ScriptGroupFunction.IsSet()", 1480);
  return ostrim::AskBool(ScriptGroupFunction, first, second);
}

template <class T>
bool SequentialItemGeneratorBase<T>::GroupBoundaryAt(int first, int second) {
  const T* a = Entry(first);
  const T* b = Entry(second);
  return a && b && IsGroupBoundary(*a, *b);
}

// The run

template <class T>
void SequentialItemGeneratorBase<T>::InsertRecord(int position, int index, bool header) {
  RealizedItem record;
  record.Index = index;
  record.IsHeader = header;
  m_RealizedItems.insert(m_RealizedItems.begin() + position, record);
  if (m_SelectedIndex >= position) ++m_SelectedIndex;
}

template <class T>
void SequentialItemGeneratorBase<T>::EraseRecord(int position) {
  VirtualizeRealizedItem(position);
  m_RealizedItems.erase(m_RealizedItems.begin() + position);
  if (m_SelectedIndex == position) {
    Deselect();
    m_SelectedIndex = -1;
  } else if (m_SelectedIndex > position) {
    --m_SelectedIndex;
  }
}

template <class T>
void SequentialItemGeneratorBase<T>::SetIndex(int position, int index) {
  m_RealizedItems.modify(m_RealizedItems.begin() + position, [index](RealizedItem& r) { r.Index = index; });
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
  Reset();
  if (!inside) return;
  const bool header = IsGrouping() && (index == 0 || GroupBoundaryAt(index, index - 1));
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
  const RealizedItem first = m_RealizedItems[0];
  const bool grouping = IsGrouping();
  if (first.Index == 0 && (first.IsHeader || !grouping)) return false;
  const bool header = grouping && !first.IsHeader && (first.Index == 0 || GroupBoundaryAt(first.Index, first.Index - 1));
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
  const RealizedItem last = m_RealizedItems.back();
  if (last.Index >= GetCount()) Assert(u"CurrentTail.Index < GetCount()", 1588);
  const bool grouping = IsGrouping();
  if ((last.Index >= GetCount() - 1 && !last.IsHeader) || (last.IsHeader && !grouping)) return false;
  if (grouping && last.IsHeader)
    InsertRecord(GetRealizedItemCount(), last.Index, false);
  else
    InsertRecord(GetRealizedItemCount(), last.Index + 1, grouping && GroupBoundaryAt(last.Index, last.Index + 1));
  ++m_TailIndex;
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::MoveNextHead() {
  if (GetRealizedItemCount() < 2 || m_HeadIndex >= m_TailIndex) return false;
  SetRealizedItemHidden(m_HeadIndex++, true);
  m_LastMoveTick = platform::TickCount();
  RequestCleanup();
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::MovePreviousTail() {
  if (GetRealizedItemCount() < 2 || m_TailIndex <= m_HeadIndex) return false;
  SetRealizedItemHidden(m_TailIndex--, true);
  m_LastMoveTick = platform::TickCount();
  RequestCleanup();
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::TrimHead() {
  if (GetRealizedItemCount() < 2 || m_HeadIndex <= 0 || m_TailIndex <= 0) return false;
  EraseRecord(0);
  --m_HeadIndex;
  --m_TailIndex;
  return true;
}

template <class T>
bool SequentialItemGeneratorBase<T>::TrimTail() {
  if (GetRealizedItemCount() < 2 || m_TailIndex >= GetRealizedItemCount() - 1) return false;
  EraseRecord(GetRealizedItemCount() - 1);
  return true;
}

template <class T>
void SequentialItemGeneratorBase<T>::Reset() {
  std::vector<RealizedItem> records(m_RealizedItems.begin(), m_RealizedItems.end());
  m_RealizedItems.clear();
  for (const RealizedItem& record : records) {
    if (!record.IsRealized) continue;
    if (record.IsHeader)
      FireHeaderDestroyed(record.Item);
    else
      FireItemDestroyed(record.Item);
    if (IItemHost* host = m_Link.GetHost()) host->UnhostItem(record.Item);
    Delete(record.Item, record.IsHeader);
  }
  FreeRecycled(false);
  FreeRecycled(true);
  m_SelectedIndex = -1;
  m_SelectedItem = nullptr;
  m_HeadIndex = 0;
  m_TailIndex = 0;
}

template <class T>
int SequentialItemGeneratorBase<T>::RealizedIndexToCollectionIndex(int index) {
  return InRun(index) ? m_RealizedItems[index].Index : 0;
}

template <class T>
bool SequentialItemGeneratorBase<T>::IsRealizedItemAHeader(int index) {
  return InRun(index) && m_RealizedItems[index].IsHeader;
}

// Items

template <class T>
IListItem* SequentialItemGeneratorBase<T>::RealizeItem(int index) {
  if (!InRun(index)) return nullptr;
  const RealizedItem record = m_RealizedItems[index];
  if (record.IsRealized) return record.Item;
  const T* entry = Entry(record.Index);
  if (!entry) {
    Assert(u"Index < GetCount()", 1690);
    return nullptr;
  }
  IListItem* item = record.IsHeader ? CreateHeader(*entry) : CreateItem(*entry);
  m_RealizedItems.modify(m_RealizedItems.begin() + index, [item](RealizedItem& r) {
    r.Item = item;
    r.Node = item;
    r.IsRealized = item != nullptr;
  });
  if (item && index == m_SelectedIndex) {
    m_SelectedItem = item;
    item->SetSelected(true);
  }
  return item;
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::CreateItem(const T& entry) {
  return Make(entry, false);
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::CreateHeader(const T& entry) {
  return Make(entry, true);
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::Make(const T& entry, bool header) {
  IItemHost* host = m_Link.GetHost();
  if (!host) {
    Debug::Trace(u"SequentialItemGeneratorBase: not initialized, no item is made\n");
    return nullptr;
  }
  std::vector<IListItem*>& kept = header ? m_RecycledHeaders : m_RecycledItems;
  IListItem* item = nullptr;
  if ((header ? m_RecycleHeaders : m_RecycleItems) && !kept.empty()) {
    item = kept.back();
    kept.pop_back();
  } else {
    item = header ? InternalCreateHeader(entry) : InternalCreateNode(entry);
  }
  if (item) host->HostItem(item);
  if (header)
    FireHeaderCreated(entry, item);
  else
    FireItemCreated(entry, item);
  return item;
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::Adopt(IListItem* item) {
  if (item && item->GetParent()) {
    Debug::Trace(u"SequentialItemGeneratorBase: refused an item that already has a parent\n");
    return nullptr;
  }
  return item;
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::InternalCreateNode(const T& entry) {
  return Adopt(ostrim::AskHook<IListItem*>(ExtendInternalCreateNode, nullptr, nullptr, entry));
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::InternalCreateHeader(const T& entry) {
  return Adopt(ostrim::AskHook<IListItem*>(ExtendInternalCreateHeader, nullptr, nullptr, entry));
}

template <class T>
void SequentialItemGeneratorBase<T>::VirtualizeRealizedItem(int index) {
  if (!InRun(index)) return;
  const RealizedItem record = m_RealizedItems[index];
  if (!record.IsRealized) return;
  m_RealizedItems.modify(m_RealizedItems.begin() + index, [](RealizedItem& r) {
    r.Item = nullptr;
    r.Node = nullptr;
    r.IsRealized = false;
  });
  if (record.IsHeader)
    DestroyHeader(record.Item);
  else
    DestroyItem(record.Item);
}

template <class T>
void SequentialItemGeneratorBase<T>::DestroyItem(IListItem* item) {
  Destroy(item, false);
}

template <class T>
void SequentialItemGeneratorBase<T>::DestroyHeader(IListItem* item) {
  Destroy(item, true);
}

template <class T>
void SequentialItemGeneratorBase<T>::Destroy(IListItem* item, bool header) {
  if (!item) return;
  if (header)
    FireHeaderDestroyed(item);
  else
    FireItemDestroyed(item);
  if (item == m_SelectedItem) Deselect();
  if (IItemHost* host = m_Link.GetHost()) host->UnhostItem(item);
  if (header ? m_RecycleHeaders : m_RecycleItems)
    (header ? m_RecycledHeaders : m_RecycledItems).push_back(item);
  else
    Delete(item, header);
}

template <class T>
void SequentialItemGeneratorBase<T>::Delete(IListItem* item, bool header) {
  if (header)
    DeleteHeader(item);
  else
    DeleteItem(item);
}

template <class T>
void SequentialItemGeneratorBase<T>::DeleteItem(IListItem* item) {
  delete item;
}

template <class T>
void SequentialItemGeneratorBase<T>::DeleteHeader(IListItem* item) {
  delete item;
}

template <class T>
void SequentialItemGeneratorBase<T>::FireItemCreated(const T& entry, IListItem* item) {
  ItemCreated.Fire(entry, item);
}

template <class T>
void SequentialItemGeneratorBase<T>::FireHeaderCreated(const T& entry, IListItem* item) {
  HeaderCreated.Fire(entry, item);
}

template <class T>
void SequentialItemGeneratorBase<T>::FireItemDestroyed(IListItem* item) {
  ItemDestroyed.Fire(item);
}

template <class T>
void SequentialItemGeneratorBase<T>::FireHeaderDestroyed(IListItem* item) {
  HeaderDestroyed.Fire(item);
}

template <class T>
void SequentialItemGeneratorBase<T>::SetRecycleItems(bool recycle) {
  if (recycle == m_RecycleItems) return;
  m_RecycleItems = recycle;
  if (!recycle) FreeRecycled(false);
}

template <class T>
void SequentialItemGeneratorBase<T>::SetRecycleHeaders(bool recycle) {
  if (recycle == m_RecycleHeaders) return;
  m_RecycleHeaders = recycle;
  if (!recycle) FreeRecycled(true);
}

template <class T>
void SequentialItemGeneratorBase<T>::FreeRecycled(bool headers) {
  for (IListItem* item : std::exchange(headers ? m_RecycledHeaders : m_RecycledItems, {})) Delete(item, headers);
}

// Sizes

template <class T>
Vector3F SequentialItemGeneratorBase<T>::GetRealizedItemSize(int index, const Vector3F& viewport,
                                                             const Vector3F& itemSize, const Vector3F& headerSize) {
  if (!InRun(index)) return Vector3F();
  RealizedItem record = m_RealizedItems[index];
  if (!record.IsSizeValid) {
    const Vector3F size = record.IsHeader ? InternalGetHeaderSize(viewport, itemSize, headerSize, index)
                                          : InternalGetItemSize(viewport, itemSize, headerSize, index);
    m_RealizedItems.modify(m_RealizedItems.begin() + index, [&size](RealizedItem& r) {
      r.Size = size;
      r.IsSizeValid = true;
    });
    record.Size = size;
  }
  return record.IsHidden ? Vector3F() : record.Size;
}

template <class T>
void SequentialItemGeneratorBase<T>::InvalidateRealizedItemSize(int index) {
  if (!InRun(index)) return;
  m_RealizedItems.modify(m_RealizedItems.begin() + index, [](RealizedItem& r) {
    r.Size = Vector3F();
    r.IsSizeValid = false;
  });
}

template <class T>
Vector3F SequentialItemGeneratorBase<T>::InternalGetItemSize(const Vector3F& viewport, const Vector3F& itemSize,
                                                             const Vector3F& headerSize, int index) {
  return SoundSize(
      ostrim::AskHook<Vector3F>(ExtendInternalGetItemSize, Vector3F(), itemSize, viewport, itemSize, headerSize, index));
}

template <class T>
Vector3F SequentialItemGeneratorBase<T>::InternalGetHeaderSize(const Vector3F& viewport, const Vector3F& itemSize,
                                                               const Vector3F& headerSize, int index) {
  return SoundSize(ostrim::AskHook<Vector3F>(ExtendInternalGetHeaderSize, Vector3F(), headerSize, viewport, itemSize,
                                             headerSize, index));
}

// Selection and lookups

template <class T>
void SequentialItemGeneratorBase<T>::Deselect() {
  if (m_SelectedItem) m_SelectedItem->SetSelected(false);
  m_SelectedItem = nullptr;
}

template <class T>
void SequentialItemGeneratorBase<T>::SelectRealizedIndex(int index) {
  if (index >= -1 && index < GetRealizedItemCount() && index != m_SelectedIndex) {
    Deselect();
    m_SelectedIndex = index;
    if (index >= 0) {
      m_SelectedItem = GetItem(index);
      if (m_SelectedItem) m_SelectedItem->SetSelected(true);
    }
    return;
  }
  if (index == m_SelectedIndex && index != -1) return;
  Deselect();
  m_SelectedIndex = -1;
}

template <class T>
bool SequentialItemGeneratorBase<T>::SelectObject(Node* object) {
  if (!object) {
    SelectRealizedIndex(-1);
  } else if (Node* child = FindHostedChild(object)) {
    SelectRealizedIndex(GetRealizedIndexForItem(child));
  }
  return true;
}

template <class T>
Node* SequentialItemGeneratorBase<T>::FindHostedChild(Node* object) {
  IItemHost* list = m_Link.GetHost();
  const Asset* host = list ? list->GetHostObject() : nullptr;
  if (!object || !host) return nullptr;
  for (Asset* node = object; node; node = node->GetParent())
    if (node->GetParent() == host) return dynamic_cast<Node*>(node);
  return nullptr;
}

template <class T>
int SequentialItemGeneratorBase<T>::GetRealizedIndexForItem(Node* object) {
  Node* child = FindHostedChild(object);
  if (!child) return -1;
  const auto& byNode = m_RealizedItems.template get<1>();
  const auto found = byNode.find(child);
  if (found == byNode.end()) return -1;
  return static_cast<int>(m_RealizedItems.template project<0>(found) - m_RealizedItems.begin());
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::GetChildNodeFromObject(Node* object) {
  const int index = GetRealizedIndexForItem(object);
  return index >= 0 ? m_RealizedItems[index].Item : nullptr;
}

// Cleanup

template <class T>
void SequentialItemGeneratorBase<T>::RequestCleanup() {
  if (m_ForceImmediateCleanup) {
    CleanupNow();
    return;
  }
  if (m_Link.IsPending() || m_DelayCount != 0) return;
  m_Link.Post(&SequentialItemGeneratorBase::OnCleanupOperation, this);
}

template <class T>
bool SequentialItemGeneratorBase<T>::RemoveHiddenEnd() {
  if (GetRealizedItemCount() < 2) return false;
  if (m_RealizedItems.front().IsHidden && TrimHead()) return true;
  return m_RealizedItems.back().IsHidden && TrimTail();
}

template <class T>
void SequentialItemGeneratorBase<T>::OnCleanupOperation() {
  m_Link.Ran();
  const uint32_t now = platform::TickCount();
  if (now - m_LastMoveTick > static_cast<uint32_t>(m_CleanupIdleDelay)) {
    const int half = m_MaximumItemsPendingCleanup >> 1;
    while (RemoveHiddenEnd()) {
      if (platform::TickCount() - now < kCleanupSliceMs) continue;
      const int count = GetRealizedItemCount();
      if (!(m_HeadIndex > half || (count > 0 && count - m_TailIndex > half))) break;
    }
  }
  if (GetRealizedItemCount() >= 2 && (m_RealizedItems.front().IsHidden || m_RealizedItems.back().IsHidden))
    RequestCleanup();
}

template <class T>
void SequentialItemGeneratorBase<T>::CleanupNow() {
  m_Link.Cancel();
  while (GetRealizedItemCount() >= 2 && m_RealizedItems.front().IsHidden && TrimHead()) {
  }
  while (GetRealizedItemCount() >= 2 && m_RealizedItems.back().IsHidden && TrimTail()) {
  }
  if (m_RealizedItems.empty()) Assert(u"m_RealizedItems.size() > 0", 1880);
  if (m_HeadIndex != 0) Assert(u"m_HeadIndex == 0", 1881);
  if (m_TailIndex != GetRealizedItemCount() - 1) Assert(u"m_TailIndex == m_RealizedItems.size() - 1", 1882);
}

// The auto-test dump

template <class T>
bool SequentialItemGeneratorBase<T>::RequestItemDataDump(unsigned ordinal) {
  DumpLine("[AutoTest] ListSequentialGenerator RequestItemDataDump() m_RealizedItems size = " +
           std::to_string(m_RealizedItems.size()) + "\n");
  unsigned number = 0;
  for (int i = 0; i < GetRealizedItemCount(); ++i) {
    const RealizedItem& record = m_RealizedItems[i];
    if (record.IsHeader || number++ != ordinal) continue;
    DumpLine("[AutoTest] found real index = " + std::to_string(i) + "\n");
    if (record.IsRealized) {
      DumpLine("[AutoTest] ListSequentialGenerator EXIST: ItemDumpData(&CollectionItem, pNode);\n");
      const T* entry = Entry(record.Index);
      ItemDumpData.Fire(entry, record.Item);
    }
    return true;
  }
  return false;
}

// Following the collection

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsAdded(int index, int count) {
  if (!m_RealizedItems.empty() && count > 0) {
    const int records = GetRealizedItemCount();
    if (index <= m_RealizedItems.front().Index) {
      for (int i = 0; i < records; ++i) SetIndex(i, m_RealizedItems[i].Index + count);
      const RealizedItem& first = m_RealizedItems.front();
      if (IsGrouping() && first.Index == index + count && first.IsHeader &&
          !GroupBoundaryAt(first.Index, first.Index - 1)) {
        EraseRecord(0);
        if (m_HeadIndex > 0) --m_HeadIndex;
        if (m_TailIndex > 0) --m_TailIndex;
      }
    } else if (index <= m_RealizedItems.back().Index) {
      int n = 0;
      for (int i = 0; i < records; ++i) {
        const int at = m_RealizedItems[i].Index;
        if (at < index)
          ++n;
        else
          SetIndex(i, at + count);
      }
      int position = n;  // where P stands
      if (IsGrouping()) {
        for (int e = index; e < index + count; ++e) {
          if (GroupBoundaryAt(e, e - 1)) InsertRecord(position++, e, true);
          InsertRecord(position++, e, false);
        }
        const bool boundary = GroupBoundaryAt(index + count - 1, index + count);
        const bool headed = m_RealizedItems[position].IsHeader;
        if (boundary && !headed)
          InsertRecord(position++, index + count, true);
        else if (!boundary && headed)
          EraseRecord(position);
      } else {
        for (int e = index; e < index + count; ++e) InsertRecord(position++, e, false);
      }
      const int f = GetRealizedItemCount() - records;
      if (m_HeadIndex >= n) m_HeadIndex += f;
      if (m_TailIndex >= n) m_TailIndex += f;
    }
  }
  ItemsAdded.Fire(index, count);
}

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsRemoved(int index, int count) {
  if (!m_RealizedItems.empty() && count > 0) {
    CleanupNow();
    int gapEnd = -1;  // the position of D, the first record after the removed entries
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
    if (gapEnd > 0 && IsGrouping()) {
      const RealizedItem& d = m_RealizedItems[gapEnd];
      const bool boundary = GroupBoundaryAt(d.Index, d.Index - 1);
      if (boundary && !d.IsHeader)
        InsertRecord(gapEnd, d.Index, true);
      else if (!boundary && d.IsHeader)
        EraseRecord(gapEnd);
    }
    const int records = GetRealizedItemCount();
    int leading = 0;
    while (leading < records && m_RealizedItems[leading].IsHidden) ++leading;
    int trailing = 0;
    while (trailing < records - leading && m_RealizedItems[records - 1 - trailing].IsHidden) ++trailing;
    if (records == 0) {
      m_HeadIndex = m_TailIndex = 0;
    } else {
      m_HeadIndex = leading < records ? leading : records - 1;
      m_TailIndex = std::max(m_HeadIndex, records - 1 - trailing);
      if (m_HeadIndex != 0) Assert(u"m_HeadIndex == 0", 1780);
      if (m_TailIndex != records - 1) Assert(u"m_TailIndex == m_RealizedItems.size() - 1", 1781);
    }
  }
  ItemsRemoved.Fire(index, count);
}

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsReplaced(int index, int count) {
  Reset();
  ItemsReplaced.Fire(index, count);
}

template <class T>
void SequentialItemGeneratorBase<T>::OnItemsMoved(int from, int to, int count) {
  Reset();
  ItemsMoved.Fire(from, to, count);
}

template <class T>
void SequentialItemGeneratorBase<T>::OnCollectionReset() {
  Reset();
  CollectionReset.Fire();
}

template class GeneratorSettings<ISequentialItemGenerator>;
template class SequentialItemGeneratorBase<int>;
template class SequentialItemGeneratorBase<ostrim::LuaObjectRef>;

}  // namespace tessel7
