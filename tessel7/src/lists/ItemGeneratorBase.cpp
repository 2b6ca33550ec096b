// ItemGeneratorBase.cpp - realizing, virtualizing, cleaning up and selecting the items of an
// indexed list, and following its collection.
#include "tessel7/lists/ItemGeneratorBase.h"

#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/clock.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IRealizedItemCallback.h"
#include "tessel7/scene/Asset.h"

#include "ListBounds.h"

namespace tessel7 {

namespace {

constexpr char16_t kSource[] = u"include\\ListGenerator";

void Assert(const char16_t* expression, int line) { Debug::AssertFailure(expression, kSource, line); }

constexpr GeneratorSettings<IItemGenerator>::Traces kTraces = {
    kSource, 917, 924, 940,
    u"ItemGeneratorBase::Initialize: the host has no dispatcher, virtualized items wait for a reset\n"};

}  // namespace

template <class T>
ItemGeneratorBase<T>::ItemGeneratorBase(ICollection<T>* collection) : GeneratorBase(kTraces) {
  Listen(true);
  m_View.SetCollection(collection);
}

template <class T>
ItemGeneratorBase<T>::~ItemGeneratorBase() {
  // Listening ends first, so that no change of the collection calls into a generator that is being
  // torn down.
  Listen(false);
  if (!m_RealizedItems.empty()) Assert(u"m_RealizedItems.empty()", 905);
  if (!m_RecycledItems.empty()) Assert(u"m_RecycledItems.empty()", 906);
  // Items still realized here are discarded directly, without being unhosted and without destroyed
  // events. The recycled ones are left to the base destructor.
  for (const Record& record : m_RealizedItems) ostrim::DeferredDelete::Discard(record.Item);
  m_RealizedItems.clear();
}

// Indexes in this class count the head and tail items too. With 10 entries and both end items the
// count is 12: the head is 0, the entries are 1 to 10 and the tail is 11.
template <class T>
int ItemGeneratorBase<T>::GetCount() const {
  return m_View.GetCount() + (HasHeadItem() ? 1 : 0) + (HasTailItem() ? 1 : 0);
}

// Realizing and virtualizing

template <class T>
void ItemGeneratorBase<T>::RealizeItemRange(unsigned first, unsigned count) {
  Lifeline::Hold hold(m_Lifeline);
  // Creating an item runs handlers, so the hold is tested before each step and the rest of the
  // range is dropped once the generator is gone.
  for (unsigned i = 0; i < count && hold.Holds(); ++i) RealizeItem(first + i);
}

// Returns the item already realized at the index, or makes, records, hosts and announces a new
// one. The result is null for an index out of range, during a reset, at the memory ceiling, or
// when a handler removed or moved the new item, so callers must check it.
template <class T>
IListItem* ItemGeneratorBase<T>::RealizeItem(unsigned index, bool* created) {
  Lifeline::Hold hold(m_Lifeline);
  if (created) *created = false;
  if (index >= static_cast<unsigned>(GetCount())) {
    Assert(u"Index >= 0 && Index < GetCount()", 1024);
    return nullptr;
  }
  if (m_Resetting) {
    Debug::Trace(u"ItemGeneratorBase::RealizeItem: the generator is being reset, no item is made\n");
    return nullptr;
  }
  // Asking for an index withdraws its pending cleanup. An item virtualized and wanted again before
  // the cleanup pass ran is thus handed back as it is, with no events.
  m_PendingCleanup.erase(index);
  if (const Record* record = FindRecord(index)) return record->Item;
  // Tested after the lookup, so items that already exist are still returned at the ceiling.
  if (AtMemoryCeiling()) return nullptr;
  ListBounds::Work work;  // the handlers of its creation force no pass meanwhile
  const unsigned h = HeadOffset();
  Kind kind = Kind::Entry;
  IListItem* item = nullptr;
  T entry{};
  if (h == 1 && index == 0) {
    kind = Kind::Head;
    item = CreateHeadItem();
  } else if (HasTailItem() && index == static_cast<unsigned>(GetCount()) - 1) {
    kind = Kind::Tail;
    item = CreateTailItem();
  } else {
    // With a head item present, index 3 is entry 2 of the collection. The entry is copied, so it
    // stays valid for the event below even if hosting the item changes the collection.
    entry = m_View.GetItem(static_cast<int>(index - h));
    item = TakeRecycled();
    if (!item) item = CreateItemNode(entry);
  }
  if (!item) Assert(u"Item != NULL", 2148);
  // The record goes in before hosting and before the created event, so a handler that asks for
  // this index finds this item instead of making a second one.
  m_RealizedItems.insert(Record{index, item, item, kind});
  HostItem(item);
  switch (kind) {
    case Kind::Head: HeadItemCreated.Fire(item); break;
    case Kind::Tail: TailItemCreated.Fire(item); break;
    default: FireItemCreated(entry, item); break;
  }
  // The handlers may have destroyed the item, moved it or let the generator go: only an item still
  // realized at its index goes on.
  if (!StillAt(hold, index, item)) return nullptr;
  if (created) *created = true;
  // The selected index can be set while its item is not realized; the item then takes on the
  // selection here, when it is made.
  if (item && static_cast<int>(index) == m_SelectedIndex && m_SelectedItem != item) {
    IListItem* previous = std::exchange(m_SelectedItem, item);
    if (previous) previous->SetSelected(false);
    // The deselection above may have run a handler that changed the selection again, so the new
    // item is marked only if it is still the selected one.
    if (m_SelectedItem == item) item->SetSelected(true);
    if (!StillAt(hold, index, item)) return nullptr;
  }
  return item;
}

// The hold is tested first because FindRecord reads members of the generator. An item shifted to
// another index counts as gone from this one, even though it still exists.
template <class T>
bool ItemGeneratorBase<T>::StillAt(const Lifeline::Hold& hold, unsigned index, IListItem* item) const {
  if (!hold.Lives()) return false;
  const Record* record = FindRecord(index);
  return record && record->Item == item;
}

// With immediate cleanup forced, the item is destroyed before this returns. Otherwise the index is
// queued and the item stays realized until a cleanup pass reaches it or RealizeItem asks for it
// again.
template <class T>
void ItemGeneratorBase<T>::VirtualizeItem(unsigned index) {
  if (m_ForceImmediateCleanup) {
    // An earlier call may have queued the index before immediate cleanup was switched on.
    m_PendingCleanup.erase(index);
    DestroyIndex(index);
    return;
  }
  m_PendingCleanup.insert(index);
  // Restarts the idle time that CleanupDue measures, so a steady run of virtualizing puts the
  // cleanup off until too many items wait.
  NoteLetGo();
  RequestCleanup();
}

// The bound is inclusive: with 2, 3 and 7 realized, an index of 5 lets go of 2 and 3. The indexes
// are gathered first because an immediate destruction erases records from the very container being
// walked.
template <class T>
void ItemGeneratorBase<T>::VirtualizeItemsUpTo(unsigned index) {
  std::vector<unsigned> indexes;
  auto& byIndex = m_RealizedItems.template get<ByIndex>();
  for (auto it = byIndex.begin(); it != byIndex.end() && it->Index <= index; ++it) indexes.push_back(it->Index);
  VirtualizeEach(indexes);
}

// Works from the highest index down to the given one, inclusive: with 2, 3 and 7 realized, an
// index of 3 lets go of 7 and then 3.
template <class T>
void ItemGeneratorBase<T>::VirtualizeItemsFrom(unsigned index) {
  std::vector<unsigned> indexes;
  auto& byIndex = m_RealizedItems.template get<ByIndex>();
  for (auto it = byIndex.rbegin(); it != byIndex.rend() && it->Index >= index; ++it) indexes.push_back(it->Index);
  VirtualizeEach(indexes);
}

template <class T>
void ItemGeneratorBase<T>::VirtualizeEach(const std::vector<unsigned>& indexes) {
  // Forced, each destruction runs handlers: the walk stops when one let the generator go.
  Lifeline::Hold hold(m_Lifeline);
  for (size_t i = 0; i < indexes.size() && hold.Holds(); ++i) VirtualizeItem(indexes[i]);
}

// Looks up without creating; null when nothing is realized at the index.
template <class T>
IListItem* ItemGeneratorBase<T>::GetItem(unsigned index) {
  const Record* record = FindRecord(index);
  return record ? record->Item : nullptr;
}

template <class T>
void ItemGeneratorBase<T>::Reset() {
  Lifeline::Hold hold(m_Lifeline);
  ListBounds::Work work;
  // Handlers of the reset realize nothing, so that nothing is left realized after it.
  const bool resetting = std::exchange(m_Resetting, true);
  // The item is dropped before the index is cleared, so SelectIndex does not deselect it and only
  // reports the index change, if there was a selection.
  m_SelectedItem = nullptr;
  SelectIndex(-1);
  // The container is emptied before the first destruction, so handlers find no record of items
  // that are about to go.
  std::vector<Record> records(m_RealizedItems.begin(), m_RealizedItems.end());
  m_RealizedItems.clear();
  for (const Record& record : records) Destroy(record.Item, record.kind);
  // Restores the former value instead of writing false: a reset nested in a handler leaves the
  // flag set, and the outer reset goes on refusing new items.
  m_Resetting = resetting;
  FreeRecycled();
  // The queued indexes refer to records that are gone, and would otherwise hit whatever is
  // realized there next.
  m_PendingCleanup.clear();
  m_Link.Cancel();
  // During a reset Dispose frees the end items without going through GiveUp, which clears these
  // flags in the normal case.
  m_Head.inUse = false;
  m_Tail.inUse = false;
}

template <class T>
void ItemGeneratorBase<T>::DestroyIndex(unsigned index) {
  const Record* found = FindRecord(index);
  if (!found) return;
  // Copied because the erase below ends the life of the record that found points to. Erasing
  // before Destroy keeps handlers from finding the item while it goes.
  const Record record = *found;
  m_RealizedItems.template get<ByIndex>().erase(index);
  Destroy(record.Item, record.kind);
}

template <class T>
void ItemGeneratorBase<T>::FireDestroyed(IListItem* item, Kind kind) {
  switch (kind) {
    case Kind::Head: HeadItemDestroyed.Fire(item); break;
    case Kind::Tail: TailItemDestroyed.Fire(item); break;
    default: FireItemDestroyed(item); break;
  }
}

template <class T>
void ItemGeneratorBase<T>::Dispose(IListItem* item, Kind kind, bool mayKeep) {
  // A head or tail item that goes on its own is released; a reset frees it.
  switch (kind) {
    case Kind::Head: m_Resetting ? FreeHeadItem(item) : ReleaseHeadItem(item); break;
    case Kind::Tail: m_Resetting ? FreeTailItem(item) : ReleaseTailItem(item); break;
    default:
      // An entry's item is kept for reuse only if recycling is on and the caller allows it.
      // Destroy disallows it during a reset or once the generator is gone, and FreeRecycled
      // disallows it so that the items it empties out do not return to the pool.
      if (!m_RecycleItems || !mayKeep) {
        FreeItem(item);
      } else if (!item) {
        Assert(u"Item != NULL", 2158);
      } else {
        m_RecycledItems.push_back(item);
      }
      break;
  }
}

// Cleanup

template <class T>
void ItemGeneratorBase<T>::CleanupNow() {
  Lifeline::Hold hold(m_Lifeline);
  // Empties the whole queue regardless of idle time or time slice, including indexes that handlers
  // add on the way.
  while (hold.Holds() && DestroyNextPending()) {
  }
}

template <class T>
bool ItemGeneratorBase<T>::BoundPending() {
  Lifeline::Hold hold(m_Lifeline);
  // Destroys down to the fixed ceiling at once. The result then tells whether the adjustable
  // maximum is still exceeded, in which case RequestCleanup posts a pass even while cleanup is
  // delayed.
  while (hold.Holds() && m_PendingCleanup.size() > static_cast<size_t>(kMostItemsPendingCleanup) &&
         DestroyNextPending()) {
  }
  return TooManyPending();
}

template <class T>
bool ItemGeneratorBase<T>::CleanupDue(uint32_t now) {
  // Too many waiting items override the idle delay, so the queue shrinks even if virtualizing
  // never pauses.
  return IdleSince(now) || TooManyPending();
}

template <class T>
bool ItemGeneratorBase<T>::DestroyNextPending() {
  // The lowest pending index each time: handlers of a destruction may move or drop the others.
  if (m_PendingCleanup.empty()) return false;
  const unsigned index = *m_PendingCleanup.begin();
  // Leaves the queue before the destruction, so an index that a handler queues again is not lost.
  m_PendingCleanup.erase(m_PendingCleanup.begin());
  DestroyIndex(index);
  // True means that an index was used up, even if no item was realized there; false ends the
  // callers' loops.
  return true;
}

template <class T>
bool ItemGeneratorBase<T>::TooManyPending() {
  // The maximum itself is still allowed: with a maximum of 10, the eleventh waiting index tips it.
  return static_cast<int>(m_PendingCleanup.size()) > m_MaximumItemsPendingCleanup;
}

// Head and tail items

template <class T>
IListItem* ItemGeneratorBase<T>::TakeCached(EndItem& end, IListItem* (ItemGeneratorBase::*create)()) {
  // Created on first use; later calls return the same item until GiveUp drops it.
  if (!end.cached) end.cached = (this->*create)();
  end.inUse = true;
  return end.cached;
}

template <class T>
void ItemGeneratorBase<T>::GiveUp(EndItem& end, IListItem* item) {
  end.inUse = false;
  // Deselects the item while it still exists, since both callers free it right after this method.
  ForgetSelectedItem(item);
  // Another item than the cached one may be given up, such as one RealizeItem got straight from
  // the create method; the cached one then stays.
  if (item == end.cached) end.cached = nullptr;
}

template <class T>
IListItem* ItemGeneratorBase<T>::GetHeadItem() {
  return TakeCached(m_Head, &ItemGeneratorBase::CreateHeadItem);
}

template <class T>
void ItemGeneratorBase<T>::ReleaseHeadItem(IListItem* item) {
  GiveUp(m_Head, item);
  FreeHeadItem(item);
}

template <class T>
IListItem* ItemGeneratorBase<T>::GetTailItem() {
  return TakeCached(m_Tail, &ItemGeneratorBase::CreateTailItem);
}

template <class T>
void ItemGeneratorBase<T>::ReleaseTailItem(IListItem* item) {
  GiveUp(m_Tail, item);
  FreeTailItem(item);
}

template <class T>
void ItemGeneratorBase<T>::FreeHeadItem(IListItem* item) {
  ostrim::DeferredDelete::Discard(item);
}

template <class T>
void ItemGeneratorBase<T>::FreeTailItem(IListItem* item) {
  ostrim::DeferredDelete::Discard(item);
}

// Ignores the filter; the view is left as it is.
template <class T>
void ItemGeneratorBase<T>::InstallViewFilter(bool (*)(const T&)) {}

template <class T>
void ItemGeneratorBase<T>::InstallViewOrder(bool (*)(const T&, const T&)) {}

// Makes no item. With this version RealizeItem asserts when the recycling pool is empty, and the
// index is recorded with a null item.
template <class T>
IListItem* ItemGeneratorBase<T>::CreateItemNode(const T&) {
  return nullptr;
}

template <class T>
void ItemGeneratorBase<T>::FreeItem(IListItem* item) {
  ostrim::DeferredDelete::Discard(item);
}

// Entries of type int are passed by address, others as they are. The address is that of the
// caller's entry, so a handler must not keep it.
template <class T>
void ItemGeneratorBase<T>::FireItemCreated(const T& entry, IListItem* item) {
  if constexpr (std::is_same_v<T, int>)
    ItemCreated.Fire(&entry, item);
  else
    ItemCreated.Fire(entry, item);
}

template <class T>
void ItemGeneratorBase<T>::FireItemDestroyed(IListItem* item) {
  ItemDestroyed.Fire(item);
}

template <class T>
void ItemGeneratorBase<T>::FireItemDumpData(const T& entry, IListItem* item) {
  if constexpr (std::is_same_v<T, int>)
    ItemDumpData.Fire(&entry, item);
  else
    ItemDumpData.Fire(entry, item);
}

// Selection and lookups

template <class T>
void ItemGeneratorBase<T>::SelectIndex(int index) {
  // An index of -1 is valid and means no selection. An index out of range or already selected is
  // ignored, with no event.
  if (index < -1 || index >= GetCount() || index == m_SelectedIndex) return;
  Lifeline::Hold hold(m_Lifeline);
  const int previous = m_SelectedIndex;
  IListItem* previousItem = m_SelectedItem;
  m_SelectedIndex = index;
  // Null when the index is not realized; RealizeItem then marks the item once it is made. Index
  // and item are both set before any handler runs, so handlers see the new selection.
  m_SelectedItem = index >= 0 ? GetItem(static_cast<unsigned>(index)) : nullptr;
  // Each item's handler may change the selection again or destroy items; what is selected then is
  // what the generator holds (a destroyed item is forgotten as it goes).
  if (previousItem) previousItem->SetSelected(false);
  if (!hold.Lives()) return;
  if (m_SelectedItem) m_SelectedItem->SetSelected(true);
  if (!hold.Lives()) return;
  // Reports this call's own change, so nested changes are heard first. If going from 2 to 5 runs a
  // handler that selects 7, listeners get (5, 7) and then (2, 5).
  SelectedIndexChanged.Fire(previous, index);
}

template <class T>
bool ItemGeneratorBase<T>::SelectObject(Asset* object) {
  if (!object) {
    SelectIndex(-1);
  } else if (const Record* record = FindHostedRecord(object)) {
    // A hosted node that is no item (a layout's selection node) selects nothing.
    SelectIndex(static_cast<int>(record->Index));
  }
  // The result does not tell whether the selection changed.
  return true;
}

// Accepts an object that lies inside an item: it is first resolved to the hosted child, whose node
// is then looked up among the records.
template <class T>
const typename ItemGeneratorBase<T>::Record* ItemGeneratorBase<T>::FindHostedRecord(Asset* object) {
  Asset* hosted = FindHostedChild(object);
  if (!hosted) return nullptr;
  auto& byNode = m_RealizedItems.template get<ByNode>();
  const auto it = byNode.find(hosted);
  return it != byNode.end() ? &*it : nullptr;
}

// The pointer leads into the container and ends with its record, so callers copy what they need
// before they run handlers.
template <class T>
const typename ItemGeneratorBase<T>::Record* ItemGeneratorBase<T>::FindRecord(unsigned index) const {
  const auto& byIndex = m_RealizedItems.template get<ByIndex>();
  const auto it = byIndex.find(index);
  return it != byIndex.end() ? &*it : nullptr;
}

template <class T>
IListItem* ItemGeneratorBase<T>::GetChildNodeFromObject(Asset* object) {
  const Record* record = FindHostedRecord(object);
  return record ? record->Item : nullptr;
}

// Throws where GetChildNodeFromObject returns null, and GetDataForItem passes the exception on.
// Use this only for an object known to lie in a realized item.
template <class T>
int ItemGeneratorBase<T>::GetIndexForItem(Asset* object) {
  const Record* record = FindHostedRecord(object);
  if (!record) throw std::out_of_range("ItemGeneratorBase::GetIndexForItem: the object lies in no realized item");
  return static_cast<int>(record->Index);
}

// The end items have no entry, so both give the empty value, the head with an assertion. With a
// head, 10 entries and a tail, index 1 reads entry 0, and index 11 becomes 10, equal to the view's
// count, and is the tail.
template <class T>
const T& ItemGeneratorBase<T>::GetData(int index) {
  // Static because the method returns a reference, which must outlive the call.
  static const T kEmpty{};
  if (HasHeadItem()) {
    if (index == 0) {
      Assert(u"Index > 0", 1151);
      return kEmpty;
    }
    --index;
  }
  if (HasTailItem() && index == m_View.GetCount()) return kEmpty;
  return m_View.GetItem(index);
}

template <class T>
const T& ItemGeneratorBase<T>::GetDataForItem(Asset* object) {
  return GetData(GetIndexForItem(object));
}

template <class T>
bool ItemGeneratorBase<T>::RequestItemDataDump(unsigned index) {
  const Record* record = FindRecord(index);
  if (!record || record->kind != Kind::Entry) return false;
  IListItem* item = record->Item;
  // A copy, as handlers may change the collection while they use the entry.
  const T entry = m_View.GetItem(static_cast<int>(index - HeadOffset()));
  FireItemDumpData(entry, item);
  return true;
}

template <class T>
void ItemGeneratorBase<T>::ForEachRealizedItem(IRealizedItemCallback* callback, void* context) {
  if (!callback) return;
  // Walks a snapshot, so changes to the container do not disturb the iteration. Items realized
  // during the walk are not visited.
  const std::vector<Record> records(m_RealizedItems.begin(), m_RealizedItems.end());
  Walk(records.begin(), records.end(), callback, context);
}

template <class T>
void ItemGeneratorBase<T>::ForEachRealizedItemReverse(IRealizedItemCallback* callback, void* context) {
  if (!callback) return;
  const std::vector<Record> records(m_RealizedItems.begin(), m_RealizedItems.end());
  Walk(records.rbegin(), records.rend(), callback, context);
}

template <class T>
template <class Iterator>
void ItemGeneratorBase<T>::Walk(Iterator begin, Iterator end, IRealizedItemCallback* callback, void* context) {
  // A callback may run handlers that destroy, move or realize items, or let the generator go: each
  // item is looked up again before its call, with the index it has then.
  Lifeline::Hold hold(m_Lifeline);
  for (Iterator it = begin; it != end && hold.Holds(); ++it) {
    const Record* record = nullptr;
    // An item is sought by its pointer, since its index may have shifted since the snapshot. A
    // record with a null item has no such key and can only be matched by index.
    if (it->Item) {
      auto& byItem = m_RealizedItems.template get<IListItem>();
      const auto found = byItem.find(it->Item);
      if (found != byItem.end()) record = &*found;
    } else if (const Record* same = FindRecord(it->Index); same && !same->Item) {
      record = same;
    }
    if (record) callback->RealizedItemCallback(record->Index, record->Item, false, context);
  }
}

// The collection

template <class T>
void ItemGeneratorBase<T>::SetCollection(ICollection<T>* collection) {
  m_View.SetCollection(collection);
}

template <class T>
typename ItemGeneratorBase<T>::CollectionPtr ItemGeneratorBase<T>::GetCollection() {
  return m_View.GetCollection();
}

template <class T>
void ItemGeneratorBase<T>::Listen(bool on) {
  m_View.Listen(this, on, &ItemGeneratorBase::OnItemsAdded, &ItemGeneratorBase::OnItemsRemoved,
                &ItemGeneratorBase::OnItemsReplaced, &ItemGeneratorBase::OnItemsMoved,
                &ItemGeneratorBase::OnCollectionReset);
}

template <class T>
std::vector<typename ItemGeneratorBase<T>::Record> ItemGeneratorBase<T>::TakeAndShift(unsigned first, unsigned count,
                                                                                      int shift) {
  // Splits the records from first on: the next count are removed and returned, the rest are moved
  // by shift. With 2, 3, 4 and 6 realized, first 3, count 2 and shift -2, it returns 3 and 4, and
  // 6 becomes 4. A count of 0 takes nothing.
  std::vector<Record> taken;
  std::vector<Record> moved;
  auto& byIndex = m_RealizedItems.template get<ByIndex>();
  for (auto it = byIndex.lower_bound(first); it != byIndex.end();) {
    (it->Index - first < count ? taken : moved).push_back(*it);
    it = byIndex.erase(it);
  }
  // Put back only after the walk has ended: reinserted during it, a record moved up would be met
  // again, and one could land on an index not yet vacated.
  for (Record& record : moved) {
    record.Index = static_cast<unsigned>(static_cast<int>(record.Index) + shift);
    m_RealizedItems.insert(record);
  }
  return taken;
}

template <class T>
void ItemGeneratorBase<T>::ShiftPending(unsigned first, unsigned count, int shift) {
  // Keeps the queue in step with TakeAndShift and drops indexes in the taken range. With 1, 3 and
  // 6 pending, first 3, count 2 and shift -2, the result is 1 and 4.
  std::set<unsigned> pending;
  for (unsigned index : m_PendingCleanup) {
    if (index < first)
      pending.insert(index);
    else if (index - first >= count)
      pending.insert(index + static_cast<unsigned>(shift));  // modulo 2^32, as the indices are
  }
  m_PendingCleanup = std::move(pending);
}

template <class T>
void ItemGeneratorBase<T>::OnItemsAdded(int index, int count) {
  Lifeline::Hold hold(m_Lifeline);
  // The collection counts entries only, so its index is moved past the head item.
  const unsigned first = static_cast<unsigned>(index) + HeadOffset();
  TakeAndShift(first, 0, count);
  ShiftPending(first, 0, count);
  ItemsAdded.Fire(static_cast<int>(first), count);
  // The selection stays with its entry: with 5 selected and two entries added at 3, it becomes 7.
  // No selection, -1, lies below any first index and is left alone.
  if (hold.Lives() && m_SelectedIndex >= static_cast<int>(first)) SelectIndex(m_SelectedIndex + count);
}

template <class T>
void ItemGeneratorBase<T>::OnItemsRemoved(int index, int count) {
  Lifeline::Hold hold(m_Lifeline);
  const unsigned first = static_cast<unsigned>(index) + HeadOffset();
  // Records and queue take their new indexes before any handler runs, so what handlers look up
  // fits the shortened collection.
  const std::vector<Record> removed = TakeAndShift(first, static_cast<unsigned>(count), -count);
  ShiftPending(first, static_cast<unsigned>(count), -count);
  for (const Record& record : removed) Destroy(record.Item, record.kind);
  if (!hold.Lives()) return;
  ItemsRemoved.Fire(static_cast<int>(first), count);
  const int firstIndex = static_cast<int>(first);
  if (!hold.Lives() || m_SelectedIndex < firstIndex) return;
  // With indexes 3 and 4 removed, a selection of 7 becomes 5 and one of 4 falls back to 3, or to
  // -1 if the list now ends before 3.
  if (m_SelectedIndex >= firstIndex + count) {
    SelectIndex(m_SelectedIndex - count);
  } else if (firstIndex >= GetCount()) {
    SelectIndex(-1);
  } else if (m_SelectedIndex != firstIndex) {
    SelectIndex(firstIndex);
  } else if (!m_SelectedItem) {
    // The selected entry itself went: the index stays, so no event; the item now in its place (when
    // realized) reads selected, as the item realized at the selected index does.
    if (IListItem* item = GetItem(static_cast<unsigned>(firstIndex))) {
      m_SelectedItem = item;
      item->SetSelected(true);
    }
  }
}

template <class T>
void ItemGeneratorBase<T>::OnItemsReplaced(int index, int count) {
  Lifeline::Hold hold(m_Lifeline);
  const unsigned first = static_cast<unsigned>(index) + HeadOffset();
  // A shift of 0 leaves the later records where they are. The replaced items are destroyed, not
  // refilled, and new ones are made when their indexes are next realized; the selected index
  // stays, and RealizeItem marks its new item.
  const std::vector<Record> replaced = TakeAndShift(first, static_cast<unsigned>(count), 0);
  ShiftPending(first, static_cast<unsigned>(count), 0);
  for (const Record& record : replaced) Destroy(record.Item, record.kind);
  if (hold.Lives()) ItemsReplaced.Fire(static_cast<int>(first), count);
}

template <class T>
void ItemGeneratorBase<T>::OnItemsMoved(int from, int to, int count) {
  Assert(u"false", 1935);
  const int h = static_cast<int>(HeadOffset());
  ItemsMoved.Fire(from + h, to + h, count);
}

template <class T>
void ItemGeneratorBase<T>::OnCollectionReset() {
  Lifeline::Hold hold(m_Lifeline);
  // Resets before the event, so listeners find nothing realized and can already realize items of
  // the new content.
  Reset();
  if (hold.Lives()) CollectionReset.Fire();
}

// The member templates are defined in this source file, so another entry type needs its own line
// here to link.
template class ItemGeneratorBase<int>;
template class ItemGeneratorBase<Bstrlib::BString>;

}  // namespace tessel7
