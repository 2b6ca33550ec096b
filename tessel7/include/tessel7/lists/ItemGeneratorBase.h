// ItemGeneratorBase.h - the item generator over a collection of entries of type T (int or
// Bstrlib::BString), for the layouts of a ListView.
// Index space: n entries give GetCount() = n, plus one with a head item (index 0, entry k then at
// index k + 1) and one with a tail item (the last index). Head and tail items show no entry; they
// come from their own components and are announced by their own events.
//
// Realizing an index makes its item (a head, tail or entry item; an entry item taken from the
// recycled ones when RecycleItems is on), records it, hosts its node in the list, then fires the
// matching "...Created" event, so scripts fill an item that is already hosted. Virtualizing puts
// the index in the pending set: the item stays hosted until a cleanup pass destroys it, and
// realizing the index again before that gives the same item back without any event. The cleanup
// pass is posted to the host's dispatcher under the generator's own operation ID, at most once at a
// time; it destroys pending items lowest first once the list has been idle for CleanupIdleDelay ms
// (each virtualization restarts the idle time) or more than MaximumItemsPendingCleanup wait, for
// about 20 ms a pass (longer only to bring the pending count down to the maximum), and posts itself
// again while items wait; more than 1000 never wait (the lowest go at once). A generator without a
// dispatcher (no host, or a host outside a movie) posts nothing: its virtualized items wait for
// Reset or forced cleanup. A destroyed item leaves the list before its "...Destroyed" event fires,
// and nothing is realized while the generator resets.
//
// Handlers of these events may change the collection, the selection or the list (even let the
// generator go): each operation looks its items up again after them, hands out only an item still
// realized at its index, and stops a walk once the generator was finalized or let go.
//
// The generator repeats its collection's notifications in its own indexes (shifted by the head
// item) after moving its records, pending indexes and selection to match; removed or replaced
// entries lose their items. A selection inside a removed range moves to the entry that takes the
// range's place, or to none past the end, with "SelectedIndexChanged" once; when the selected entry
// was the range's first, the index stays and no event fires, and the item now at it reads selected.
// A reset of the collection resets the generator.
//
// Failures are traced as assertions of "include\ListGenerator" and the call goes on; where there
// is nothing to go on with (an index at or past GetCount, the data of a head or tail index) it
// answers null, an empty entry or false. The owner resets a generator before deleting it. UI
// thread only.
#pragma once

#include <set>
#include <vector>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/lists/CollectionView.h"
#include "tessel7/lists/GeneratorBase.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/lists/ListEvents.h"

namespace tessel7 {

template <class T>
class ItemGeneratorBase : public GeneratorBase<IItemGenerator> {
 public:
  using Events = ostrim::GeneratorEvents<T, IListItem>;
  using CollectionPtr = typename CollectionView<T>::CollectionPtr;
  using ItemEvent = ostrim::ItemEvent<IListItem>;

  explicit ItemGeneratorBase(ICollection<T>* collection);
  // Cancels a posted cleanup pass. Items still realized or kept for reuse (the owner did not reset
  // the generator) are traced as assertions and freed.
  ~ItemGeneratorBase() override;

  // IGenerator
  int GetCount() const override;
  bool RequestItemDataDump(unsigned index) override;

  // IItemGenerator
  void RealizeItemRange(unsigned first, unsigned count) override;
  IListItem* RealizeItem(unsigned index, bool* created = nullptr) override;
  void VirtualizeItem(unsigned index) override;
  IListItem* GetItem(unsigned index) override;
  void Reset() override;
  void VirtualizeItemsUpTo(unsigned index) override;
  void VirtualizeItemsFrom(unsigned index) override;
  void SelectIndex(int index) override;
  bool SelectObject(Asset* object) override;
  int GetIndexForItem(Asset* object) override;
  IListItem* GetChildNodeFromObject(Asset* object) override;
  void ForEachRealizedItem(IRealizedItemCallback* callback, void* context) override;
  void ForEachRealizedItemReverse(IRealizedItemCallback* callback, void* context) override;
  ostrim::detail::ILuaEvent& GetItemCreated() override { return ItemCreated; }
  ostrim::detail::ILuaEvent& GetItemDestroyed() override { return ItemDestroyed; }
  ostrim::detail::ILuaEvent& GetHeadItemCreated() override { return HeadItemCreated; }
  ostrim::detail::ILuaEvent& GetHeadItemDestroyed() override { return HeadItemDestroyed; }
  ostrim::detail::ILuaEvent& GetTailItemCreated() override { return TailItemCreated; }
  ostrim::detail::ILuaEvent& GetTailItemDestroyed() override { return TailItemDestroyed; }
  ostrim::detail::ILuaEvent& GetItemDumpData() override { return ItemDumpData; }

  // The collection (the same one again does nothing; the view announces the new contents).
  virtual void SetCollection(ICollection<T>* collection);
  // With a reference added; null without a collection.
  virtual CollectionPtr GetCollection();
  virtual void FireItemDumpData(const T& entry, IListItem* item);
  // The entry shown at a generator index; an empty entry (traced) for the head or tail index.
  virtual const T& GetData(int index);
  // The entry shown by the item that holds the object; throws as GetIndexForItem.
  virtual const T& GetDataForItem(Asset* object);
  // The node on the object's parent chain whose parent is the host's node, or null.
  virtual Asset* FindHostedChild(Asset* object) { return HostedChild(object); }
  // The two operations that install functions in the collection view, a filter of its entries and
  // their order. Nothing calls them, and the view keeps passing its collection through unchanged.
  virtual void InstallViewFilter(bool (*keep)(const T& entry));
  virtual void InstallViewOrder(bool (*before)(const T& first, const T& second));
  virtual IListItem* CreateItemNode(const T& entry);
  virtual void FreeItem(IListItem* item);
  virtual void FireItemCreated(const T& entry, IListItem* item);
  virtual void FireItemDestroyed(IListItem* item);
  virtual bool HasHeadItem() const { return false; }
  // A cached head item, made when none is cached (nothing in the engine asks for it).
  virtual IListItem* GetHeadItem();
  // Gives the head item up: it is freed, and forgotten by the selection and the cache.
  virtual void ReleaseHeadItem(IListItem* item);
  virtual IListItem* CreateHeadItem() { return nullptr; }
  virtual void FreeHeadItem(IListItem* item);
  virtual bool HasTailItem() const { return false; }
  virtual IListItem* GetTailItem();
  virtual IListItem* CreateTailItem() { return nullptr; }
  virtual void ReleaseTailItem(IListItem* item);
  virtual void FreeTailItem(IListItem* item);

  typename Events::Created ItemCreated;
  ItemEvent ItemDestroyed;
  ItemEvent HeadItemCreated;
  ItemEvent HeadItemDestroyed;
  ItemEvent TailItemCreated;
  ItemEvent TailItemDestroyed;
  typename Events::DumpData ItemDumpData;

 protected:
  // The pending indexes, lowest first (for tests and derived generators).
  const std::set<unsigned>& GetPendingCleanup() const { return m_PendingCleanup; }

 private:
  struct Record {
    unsigned Index;
    IListItem* Item;
    Asset* Node;
    Kind kind;
  };
  // A head or tail item handed out by GetHeadItem or GetTailItem.
  struct EndItem {
    IListItem* cached = nullptr;
    bool inUse = false;
  };
  struct ByIndex {};
  struct ByNode {};
  using Records = boost::multi_index_container<
      Record, boost::multi_index::indexed_by<
                  boost::multi_index::ordered_unique<boost::multi_index::tag<ByIndex>,
                                                     boost::multi_index::member<Record, unsigned, &Record::Index>>,
                  boost::multi_index::hashed_non_unique<boost::multi_index::tag<IListItem>,
                                                        boost::multi_index::member<Record, IListItem*, &Record::Item>>,
                  boost::multi_index::hashed_non_unique<boost::multi_index::tag<ByNode>,
                                                        boost::multi_index::member<Record, Asset*, &Record::Node>>>>;

  unsigned HeadOffset() const { return HasHeadItem() ? 1u : 0u; }
  const Record* FindRecord(unsigned index) const;
  const Record* FindHostedRecord(Asset* object);
  // The index's record, destroyed at once; nothing without one.
  void DestroyIndex(unsigned index);
  void VirtualizeEach(const std::vector<unsigned>& indexes);
  // Whether the generator lives and `item` is still the one realized at `index`.
  bool StillAt(const Lifeline::Hold& hold, unsigned index, IListItem* item) const;
  // The callback for the records in [begin, end) that are still realized when their turn comes.
  template <class Iterator>
  void Walk(Iterator begin, Iterator end, IRealizedItemCallback* callback, void* context);
  // Takes out the records with an index in [first, first + count) and moves the ones above by
  // `shift`; returns the ones taken out, lowest first.
  std::vector<Record> TakeAndShift(unsigned first, unsigned count, int shift);
  // Drops pending indexes in [first, first + count) and moves the ones above by `shift`.
  void ShiftPending(unsigned first, unsigned count, int shift);
  IListItem* TakeCached(EndItem& end, IListItem* (ItemGeneratorBase::*create)());
  // Clears the flag, and forgets the item as the selected one and as the cached one.
  void GiveUp(EndItem& end, IListItem* item);
  // A head or tail item is released (freed, and forgotten by the cache), or only freed at a reset;
  // an entry item is freed or kept for reuse.
  void FireDestroyed(IListItem* item, Kind kind) override;
  void Dispose(IListItem* item, Kind kind, bool mayKeep) override;
  // The pending indexes go lowest first; more than MaximumItemsPendingCleanup is too many, and
  // more than kMostItemsPendingCleanup never wait.
  void CleanupNow() override;
  bool BoundPending() override;
  bool CleanupDue(uint32_t now) override;
  bool DestroyNextPending() override;
  bool TooManyPending() override;
  bool HasPending() override { return !m_PendingCleanup.empty(); }
  void OnItemsAdded(int index, int count);
  void OnItemsRemoved(int index, int count);
  void OnItemsReplaced(int index, int count);
  void OnItemsMoved(int from, int to, int count);
  void OnCollectionReset();
  // Connects to or disconnects from the view's five events.
  void Listen(bool on);

  Records m_RealizedItems;
  CollectionView<T> m_View;
  std::set<unsigned> m_PendingCleanup;
  EndItem m_Head;  // the cache of GetHeadItem
  EndItem m_Tail;
};

extern template class TESSEL7_API ItemGeneratorBase<int>;
extern template class TESSEL7_API ItemGeneratorBase<Bstrlib::BString>;

}  // namespace tessel7
