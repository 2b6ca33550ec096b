// SequentialItemGeneratorBase.cpp - the run of records of a sequential list: growing and
// shrinking it at both ends with group headers, realizing and recycling items, the deferred
// cleanup, sizes, selection, and following the collection.
#include "tessel7/lists/SequentialItemGeneratorBase.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/debug.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/lists/IItemHost.h"

#include "ListBounds.h"

namespace tessel7 {

namespace {

constexpr char16_t kSource[] = u"include\\ListSequentialGenerator";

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
    : GeneratorBase(kTraces) {
  Listen(true);
  SetCollection(collection);
}

template <class T>
SequentialItemGeneratorBase<T>::~SequentialItemGeneratorBase() {
  if (!m_RealizedItems.empty()) Assert(u"m_RealizedItems.empty()", 1388);
  if (!m_RecycledItems.empty()) Assert(u"m_RecycledItems.empty()", 1389);
  if (!m_RecycledHeaders.empty()) Assert(u"m_RecycledHeaders.empty()", 1390);
  Listen(false);  // before the collection reference goes
  for (const RealizedItem& record : m_RealizedItems) ostrim::DeferredDelete::Discard(record.Item);
  m_RealizedItems.clear();
  for (IListItem* item : m_RecycledHeaders) ostrim::DeferredDelete::Discard(item);
}

template <class T>
ostrim::SwigScriptObject SequentialItemGeneratorBase<T>::GetScriptObject() {
  return {s_pvSwigType, this, 0};
}

// The collection

template <class T>
void SequentialItemGeneratorBase<T>::Listen(bool on) {
  if (m_Collection)
    m_Collection->Listen(this, on, &SequentialItemGeneratorBase::OnItemsAdded,
                         &SequentialItemGeneratorBase::OnItemsRemoved, &SequentialItemGeneratorBase::OnItemsReplaced,
                         &SequentialItemGeneratorBase::OnItemsMoved, &SequentialItemGeneratorBase::OnCollectionReset);
}

template <class T>
void SequentialItemGeneratorBase<T>::SetCollection(ICollection<T>* collection) {
  if (collection == m_Collection.get()) return;
  Listen(false);
  m_Collection = collection;  // the new reference is added before the old one goes
  Listen(true);
  // The run is emptied; its listeners (the layout) hear it as a reset of the collection, so that a
  // list shown meanwhile is laid out again.
  ResetAndRepeat([this] { CollectionReset.Fire(); });
}

template <class T>
typename SequentialItemGeneratorBase<T>::CollectionPtr SequentialItemGeneratorBase<T>::GetCollection() {
  return m_Collection;
}

template <class T>
const T* SequentialItemGeneratorBase<T>::Entry(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &m_Collection->GetItem(index);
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
  if (!HasGroupFunction()) Assert(u"ScriptGroupFunction.IsSet()", 783);
  return ostrim::AskBool(ScriptGroupFunction, first, second);
}

template <class T>
bool SequentialItemGeneratorBase<T>::GroupBoundaryAt(int first, int second) {
  const T* a = Entry(first);
  const T* b = Entry(second);
  return a && b && IsGroupBoundary(*a, *b);
}

// The run

// While the run is rearranged, the items of erased records wait; once it is consistent again they
// are destroyed, so that the handlers of their destruction see a sound run (and may change it).
template <class T>
class SequentialItemGeneratorBase<T>::Rearrangement {
 public:
  explicit Rearrangement(SequentialItemGeneratorBase& generator) : m_generator(generator) {
    ++m_generator.m_Rearranging;
  }
  ~Rearrangement() {
    if (--m_generator.m_Rearranging == 0) m_generator.DestroyDoomed();
  }
  Rearrangement(const Rearrangement&) = delete;
  Rearrangement& operator=(const Rearrangement&) = delete;

 private:
  SequentialItemGeneratorBase& m_generator;
};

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

// Items

template <class T>
IListItem* SequentialItemGeneratorBase<T>::RealizeItem(int index) {
  if (!InRun(index)) return nullptr;
  const RealizedItem record = m_RealizedItems[index];
  if (record.IsRealized) return record.Item;
  if (m_Resetting) {
    Debug::Trace(u"SequentialItemGeneratorBase: the run is being reset, no item is made\n");
    return nullptr;
  }
  const T* found = Entry(record.Index);
  if (!found) {
    Assert(u"Index < GetCount()", 1690);
    return nullptr;
  }
  const T entry = *found;  // handlers may change the collection
  Lifeline::Hold hold(m_Lifeline);
  // The step hands the position on to Make (CreateItem and CreateHeader take only the entry).
  m_MakingAt = index;
  IListItem* item = nullptr;
  try {
    item = record.IsHeader ? CreateHeader(entry) : CreateItem(entry);
  } catch (...) {
    if (hold.Lives()) m_MakingAt = -1;
    throw;
  }
  if (hold.Lives()) m_MakingAt = -1;
  // The handlers may have destroyed the item or let the generator go: only an item still in the
  // run goes on.
  int position = hold.Lives() ? PositionOf(item) : -1;
  if (position < 0) return nullptr;
  if (position == m_SelectedIndex && m_SelectedItem != item) {
    m_SelectedItem = item;
    item->SetSelected(true);
    if (!hold.Lives() || PositionOf(item) < 0) return nullptr;
  }
  return item;
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::CreateItem(const T& entry) {
  return Make(entry, false, std::exchange(m_MakingAt, -1));
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::CreateHeader(const T& entry) {
  return Make(entry, true, std::exchange(m_MakingAt, -1));
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::Make(const T& entry, bool header, int position) {
  IItemHost* host = m_Link.GetHost();
  if (!host) {
    Debug::Trace(u"SequentialItemGeneratorBase: not initialized, no item is made\n");
    return nullptr;
  }
  if (AtMemoryCeiling()) return nullptr;
  Lifeline::Hold hold(m_Lifeline);
  ListBounds::Work work;  // the handlers of its creation force no pass meanwhile
  const unsigned version = m_RunVersion;
  IListItem* item = nullptr;
  if (!header) {
    item = TakeRecycled();
  } else if (m_RecycleHeaders && !m_RecycledHeaders.empty()) {
    item = m_RecycledHeaders.back();
    m_RecycledHeaders.pop_back();
  }
  if (!item) item = header ? InternalCreateHeader(entry) : InternalCreateNode(entry);
  if (position >= 0) {
    // The record takes the item before anything else runs, so that no handler sees a hosted item
    // outside the run; one whose run the creation hook changed gets none.
    if (!hold.Holds() || version != m_RunVersion || !InRun(position) || m_RealizedItems[position].IsRealized) {
      if (item) Delete(item, header);
      return nullptr;
    }
    if (item)
      m_RealizedItems.modify(m_RealizedItems.begin() + position, [item](RealizedItem& r) {
        r.Item = item;
        r.Node = item;
        r.IsRealized = true;
      });
  }
  if (item) HostItem(item);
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
IListItem* SequentialItemGeneratorBase<T>::AskItem(typename Events::CreateHook& hook, const T& entry) {
  IListItem* item = nullptr;
  bool handled = false;
  TakeHandedOver(&item);  // what an earlier firing left noted at this address is not this one's
  hook.Fire(entry, out_param<IListItem*>(&item), out_param<bool>(&handled));
  // Handing an item the script owned over takes it from the script: one left unused (not marked
  // handled, or replaced by another) that no parent, list view or list of items kept for reuse
  // holds is nobody's, so it goes here. What the script only borrowed stays whose it was.
  std::vector<IListItem*> unused = TakeHandedOver(&item);
  if (handled) unused.erase(std::remove(unused.begin(), unused.end(), item), unused.end());
  const auto kept = [](const std::vector<IListItem*>& items, IListItem* given) {
    return std::find(items.begin(), items.end(), given) != items.end();
  };
  for (IListItem* given : unused)
    if (!given->GetParent() && given->MayBeHeldBy(nullptr) && !kept(m_RecycledItems, given) &&
        !kept(m_RecycledHeaders, given))
      ostrim::DeferredDelete::Discard(given);
  return handled ? Adopt(item) : nullptr;
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::InternalCreateNode(const T& entry) {
  return AskItem(ExtendInternalCreateNode, entry);
}

template <class T>
IListItem* SequentialItemGeneratorBase<T>::InternalCreateHeader(const T& entry) {
  return AskItem(ExtendInternalCreateHeader, entry);
}

template <class T>
void SequentialItemGeneratorBase<T>::VirtualizeRealizedItem(int index) {
  if (!InRun(index)) return;
  const RealizedItem record = m_RealizedItems[index];
  if (!record.IsRealized) return;
  // Inside a rearrangement the item waits: room to queue it before the record lets it go.
  const bool waits = m_Rearranging > 0;
  if (waits && m_Doomed.size() == m_Doomed.capacity()) m_Doomed.reserve(std::max<size_t>(8, 2 * m_Doomed.size()));
  m_RealizedItems.modify(m_RealizedItems.begin() + index, [](RealizedItem& r) {
    r.Item = nullptr;
    r.Node = nullptr;
    r.IsRealized = false;
  });
  if (waits)
    m_Doomed.push_back({record.Item, record.IsHeader});
  else
    DestroyStep(record.Item, record.IsHeader);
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
void SequentialItemGeneratorBase<T>::DestroyStep(IListItem* item, bool header) {
  if (header)
    DestroyHeader(item);
  else
    DestroyItem(item);
}

template <class T>
void SequentialItemGeneratorBase<T>::Destroy(IListItem* item, bool header) {
  if (item) GeneratorBase::Destroy(item, KindOf(header));
}

template <class T>
void SequentialItemGeneratorBase<T>::FireDestroyed(IListItem* item, Kind kind) {
  if (kind == Kind::Header)
    FireHeaderDestroyed(item);
  else
    FireItemDestroyed(item);
}

template <class T>
void SequentialItemGeneratorBase<T>::Dispose(IListItem* item, Kind kind, bool mayKeep) {
  const bool header = kind == Kind::Header;
  if (mayKeep && (header ? m_RecycleHeaders : m_RecycleItems))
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
  ostrim::DeferredDelete::Discard(item);
}

template <class T>
void SequentialItemGeneratorBase<T>::DeleteHeader(IListItem* item) {
  ostrim::DeferredDelete::Discard(item);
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
void SequentialItemGeneratorBase<T>::SetRecycleHeaders(bool recycle) {
  if (recycle == m_RecycleHeaders) return;
  m_RecycleHeaders = recycle;
  if (!recycle) FreeRecycledHeaders();
}

template <class T>
void SequentialItemGeneratorBase<T>::FreeRecycledHeaders() {
  for (IListItem* item : std::exchange(m_RecycledHeaders, {})) Delete(item, true);
}

// Sizes

template <class T>
Vector3F SequentialItemGeneratorBase<T>::GetRealizedItemSize(int index, const Vector3F& viewport,
                                                             const Vector3F& itemSize, const Vector3F& headerSize) {
  if (!InRun(index)) return Vector3F();
  RealizedItem record = m_RealizedItems[index];
  if (!record.IsSizeValid) {
    Lifeline::Hold hold(m_Lifeline);
    const unsigned version = m_RunVersion;
    const Vector3F size = record.IsHeader ? InternalGetHeaderSize(viewport, itemSize, headerSize, index)
                                          : InternalGetItemSize(viewport, itemSize, headerSize, index);
    // Kept only for the record it was asked for: the hook's handlers may have changed the run.
    if (hold.Lives() && version == m_RunVersion)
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
void SequentialItemGeneratorBase<T>::SelectRealizedIndex(int index) {
  if (index >= -1 && index < GetRealizedItemCount() && index != m_SelectedIndex) {
    Lifeline::Hold hold(m_Lifeline);
    Deselect();
    if (!hold.Lives()) return;
    m_SelectedIndex = index;
    if (index < 0) return;
    // Realizing selects a new item itself; the handlers may move the selection or the item.
    IListItem* item = GetItem(index);
    if (hold.Lives() && item && m_SelectedItem != item && m_SelectedIndex == index && PositionOf(item) == index) {
      m_SelectedItem = item;
      item->SetSelected(true);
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
  return dynamic_cast<Node*>(HostedChild(object));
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
bool SequentialItemGeneratorBase<T>::BoundPending() {
  const auto after = [this] { return GetRealizedItemCount() - 1 - m_TailIndex; };
  if (m_HeadIndex + after() <= m_MaximumItemsPendingCleanup) return false;
  // The records farthest from the window go at once, half the most at each end staying.
  Lifeline::Hold hold(m_Lifeline);
  const int half = m_MaximumItemsPendingCleanup >> 1;
  while (hold.Lives() && m_HeadIndex > half && TrimHead()) {
  }
  while (hold.Lives() && after() > half && TrimTail()) {
  }
  return false;
}

template <class T>
bool SequentialItemGeneratorBase<T>::DestroyNextPending() {
  if (GetRealizedItemCount() < 2) return false;
  if (m_RealizedItems.front().IsHidden && TrimHead()) return true;
  return m_RealizedItems.back().IsHidden && TrimTail();
}

template <class T>
bool SequentialItemGeneratorBase<T>::TooManyPending() {
  const int half = m_MaximumItemsPendingCleanup >> 1;
  const int count = GetRealizedItemCount();
  return m_HeadIndex > half || (count > 0 && count - m_TailIndex > half);
}

template <class T>
bool SequentialItemGeneratorBase<T>::HasPending() {
  return GetRealizedItemCount() >= 2 && (m_RealizedItems.front().IsHidden || m_RealizedItems.back().IsHidden);
}

template <class T>
void SequentialItemGeneratorBase<T>::CleanupNow() {
  Lifeline::Hold hold(m_Lifeline);
  m_Link.Cancel();
  while (hold.Lives() && GetRealizedItemCount() >= 2 && m_RealizedItems.front().IsHidden && TrimHead()) {
  }
  while (hold.Lives() && GetRealizedItemCount() >= 2 && m_RealizedItems.back().IsHidden && TrimTail()) {
  }
  if (!hold.Lives()) return;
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
      // A copy, as handlers may change the collection before the next one is handed the entry.
      const T* found = Entry(record.Index);
      const T entry = found ? *found : T();
      ItemDumpData.Fire(found ? &entry : nullptr, record.Item);
    }
    return true;
  }
  return false;
}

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

template <class T>
template <class Repeat>
void SequentialItemGeneratorBase<T>::ResetAndRepeat(Repeat repeat) {
  Lifeline::Hold hold(m_Lifeline);
  ++m_CollectionEdits;
  Reset();
  if (hold.Lives()) repeat();
}

template class SequentialItemGeneratorBase<int>;
template class SequentialItemGeneratorBase<ostrim::LuaObjectRef>;

}  // namespace tessel7
