// SequentialItemGeneratorBase.h - the sequential generator over a collection of entries of type T
// (int or ostrim::LuaObjectRef): one run of records for consecutive entries, with a group header
// record before the first entry of each group while the generator groups (it can create headers
// and a group function is connected). Records get items only when GetItem asks; records that leave
// the window are hidden and removed by a cleanup pass posted to the host's dispatcher once the list
// has been idle for CleanupIdleDelay ms; beyond MaximumItemsPendingCleanup hidden records, the
// farthest go at once. Destroyed items and headers may be kept for reuse.
//
// The steps that make items and headers, size records and decide the groups ask the generator's
// script hooks (their defaults: no item, the sizes passed in, no headers, no boundary); derived
// generators answer some of them themselves. An item a hook hands over becomes the generator's: it
// is hosted, and later recycled or deleted; one that already has a parent is refused.
//
// The generator follows its collection: insertions and removals move, add and erase records (and
// headers where the group function asks for them) and keep the selection on its record; when the
// selected record's entry is removed, the selection moves to the item record of the entry that
// takes its place (none past the run's end), whose item then reads selected; entries
// inserted outside the window join the hidden records there, so the window shows what it showed.
// Any other change resets the run. It repeats each change to its own listeners afterwards.
//
// Handlers and hooks may change the collection or the run, or let the generator go, at any time:
// a record takes its item before ItemCreated fires, an item leaves the list before its destroyed
// event fires, hooks are asked before the run is rearranged (a collection changed again meanwhile
// resets the run), items of erased records are destroyed once the run is consistent again, and
// nothing is realized while the run resets.
//
// Failures are traced as assertions of "include\ListSequentialGenerator" and the call goes on,
// except where there is nothing to go on with: an index outside the collection or the run, an empty
// run, an entry past the collection's count or a missing host then make no record or item and
// answer false, null or zero. UI thread only.
#pragma once

#include <vector>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/random_access_index.hpp>
#include <boost/multi_index_container.hpp>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/GeneratorBase.h"
#include "tessel7/lists/ICollection.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/lists/ISequentialItemGenerator.h"
#include "tessel7/lists/ListEvents.h"
#include "tessel7/script/LuaObjectRef.h"

namespace tessel7 {

template <class T>
class SequentialItemGeneratorBase : public GeneratorBase<ISequentialItemGenerator> {
 public:
  using Events = ostrim::GeneratorEvents<T, IListItem>;
  using CollectionPtr = boost::intrusive_ptr<ICollection<T>>;
  using ItemEvent = ostrim::ItemEvent<IListItem>;

  // One record of the run. A header record carries the collection index of the item it
  // introduces.
  struct RealizedItem {
    int Index = 0;
    IListItem* Item = nullptr;
    tessel7::Node* Node = nullptr;
    bool IsRealized = false;
    bool IsHeader = false;
    bool IsSizeValid = false;
    Vector3F Size;
    bool IsHidden = false;
  };

  explicit SequentialItemGeneratorBase(ICollection<T>* collection);
  // Cancels a posted cleanup pass and leaves the collection. Records or kept items still there
  // (the owner did not reset the generator) are traced and freed.
  ~SequentialItemGeneratorBase() override;

  // IGenerator
  int GetCount() const override { return m_Collection ? m_Collection->GetCount() : 0; }
  // The auto-test dump of the `ordinal`-th record that is not a header, to the debug output.
  bool RequestItemDataDump(unsigned ordinal) override;

  // ISequentialItemGenerator
  void SetStartIndex(int index) override;
  bool HasItemsBeforeHead() override;
  bool HasItemsAfterTail() override;
  bool MovePreviousHead() override;
  bool MoveNextTail() override;
  bool MoveNextHead() override;
  bool MovePreviousTail() override;
  void Reset() override;
  int GetHeadIndex() override { return m_HeadIndex; }
  int GetTailIndex() override { return m_TailIndex; }
  int GetRealizedItemCount() override { return static_cast<int>(m_RealizedItems.size()); }
  int RealizedIndexToCollectionIndex(int index) override;
  IListItem* GetItem(int index) override { return RealizeItem(index); }
  bool IsRealizedItemAHeader(int index) override;
  int GetRealizedIndexForItem(Node* object) override;
  IListItem* GetChildNodeFromObject(Node* object) override;
  Vector3F GetRealizedItemSize(int index, const Vector3F& viewport, const Vector3F& itemSize,
                               const Vector3F& headerSize) override;
  void SelectRealizedIndex(int index) override;
  bool SelectObject(Node* object) override;
  bool GetRecycleHeaders() override { return m_RecycleHeaders; }
  void SetRecycleHeaders(bool recycle) override;
  // {SequentialItemGeneratorBase<T>'s record, the generator, not owned}.
  ostrim::SwigScriptObject GetScriptObject() override;

  // The collection (the same one again does nothing; otherwise the run is reset, heard by the
  // generator's listeners as "CollectionReset").
  virtual void SetCollection(ICollection<T>* collection);
  // With a reference added; null without a collection.
  virtual CollectionPtr GetCollection();
  // The entry of a record; an empty entry outside the run or the collection.
  virtual const T& GetDataByRealizedIndex(int index);
  virtual void InvalidateRealizedItemSize(int index);
  // The node on the object's parent chain whose parent is the host's node, or null.
  virtual Node* FindHostedChild(Node* object);
  // Whether headers are placed: CanCreateHeaders and HasGroupFunction.
  virtual bool IsGrouping();
  virtual bool HasGroupFunction();
  virtual bool CanCreateHeaders();
  virtual Vector3F InternalGetHeaderSize(const Vector3F& viewport, const Vector3F& itemSize,
                                         const Vector3F& headerSize, int index);
  virtual Vector3F InternalGetItemSize(const Vector3F& viewport, const Vector3F& itemSize,
                                       const Vector3F& headerSize, int index);
  virtual void SetRealizedItemHidden(int index, bool hidden);
  // Erase the first (last) record while it lies outside the window.
  virtual bool TrimHead();
  virtual bool TrimTail();
  // Gives the record its item: CreateHeader for a header record, else CreateItem.
  virtual IListItem* RealizeItem(int index);
  // Make the item (header) of the entry; asked by RealizeItem, the record being realized takes it
  // before any handler runs. An override calls these for the item: the base places it in its record.
  virtual IListItem* CreateItem(const T& entry);
  virtual IListItem* InternalCreateNode(const T& entry);
  virtual IListItem* CreateHeader(const T& entry);
  virtual IListItem* InternalCreateHeader(const T& entry);
  // Takes the record's item off it and lets it go (DestroyHeader or DestroyItem); the record stays.
  // Every erased record goes through it first. While the run is rearranged the item only waits, and
  // goes once the run is consistent again: an override then calls the base and leaves the run alone.
  virtual void VirtualizeRealizedItem(int index);
  // Let an item (header) go: it leaves the list, its destroyed event fires, and it is kept for reuse
  // or deleted. Every item the run lets go goes through these.
  virtual void DestroyItem(IListItem* item);
  virtual void DestroyHeader(IListItem* item);
  virtual void DeleteItem(IListItem* item);
  virtual void DeleteHeader(IListItem* item);
  virtual void FireItemCreated(const T& entry, IListItem* item);
  virtual void FireHeaderCreated(const T& entry, IListItem* item);
  virtual void FireItemDestroyed(IListItem* item);
  virtual void FireHeaderDestroyed(IListItem* item);

  // Removes the hidden records at both ends at once, withdrawing a posted pass.
  void CleanupNow() override;
  // The group test of two entries: true when a group boundary lies between them.
  bool IsGroupBoundary(const T& first, const T& second);

  typename Events::SequentialCreated ItemCreated;
  ItemEvent ItemDestroyed;
  typename Events::SequentialCreated HeaderCreated;
  ItemEvent HeaderDestroyed;
  typename Events::DumpData ItemDumpData;
  typename Events::GroupFunction ScriptGroupFunction;
  ostrim::CanCreateHeadersHook ExtendCanCreateHeaders;
  typename Events::CreateHook ExtendInternalCreateHeader;
  typename Events::CreateHook ExtendInternalCreateNode;
  ostrim::SizeHook ExtendInternalGetHeaderSize;
  ostrim::SizeHook ExtendInternalGetItemSize;

  static SwigTypeInfo* s_pvSwigType;

 protected:
  // The records in run order (for tests and derived generators).
  std::vector<RealizedItem> GetRecords() const { return {m_RealizedItems.begin(), m_RealizedItems.end()}; }

 private:
  using Records = boost::multi_index_container<
      RealizedItem,
      boost::multi_index::indexed_by<
          boost::multi_index::random_access<>,
          boost::multi_index::hashed_non_unique<
              boost::multi_index::member<RealizedItem, tessel7::Node*, &RealizedItem::Node>>,
          boost::multi_index::hashed_non_unique<
              boost::multi_index::member<RealizedItem, IListItem*, &RealizedItem::Item>>>>;

  bool InRun(int index) const { return index >= 0 && index < static_cast<int>(m_RealizedItems.size()); }
  // The entry at a collection index, or null outside the collection.
  const T* Entry(int index) const;
  // The group test of the entries at two collection indexes; false when one lies outside.
  bool GroupBoundaryAt(int first, int second);
  class Rearrangement;
  struct Doomed {
    IListItem* item;
    bool header;
  };
  // Inserts a new record before `position`; a selection at or after it moves with its record.
  void InsertRecord(int position, int index, bool header);
  // Erases the record (inside a Rearrangement, which destroys its item after), its item first going
  // through VirtualizeRealizedItem; the selection follows or is cleared with it.
  void EraseRecord(int position);
  void SetIndex(int position, int index);
  // Every record before the head and after the tail is hidden, every one between them shown.
  void HideOutsideWindow();
  // The position of the record that holds the item, or -1; the item may be one a handler destroyed.
  // Found by the item, not by a walk over the run.
  int PositionOf(IListItem* item) const;
  void DestroyDoomed();
  // DestroyHeader or DestroyItem.
  void DestroyStep(IListItem* item, bool header);
  // A hook's item, or null (traced) when it already has a parent.
  IListItem* Adopt(IListItem* item);
  // Fires a create hook: the item its handlers answered (Adopt), or null when none marked it handled;
  // an item handed over all the same is let go then.
  IListItem* AskItem(typename Events::CreateHook& hook, const T& entry);
  // The steps of CreateItem and CreateHeader (for the record at `position`, when not -1),
  // DestroyItem and DestroyHeader, DeleteItem and DeleteHeader, each for a header or an item.
  IListItem* Make(const T& entry, bool header, int position);
  void Destroy(IListItem* item, bool header);
  void Delete(IListItem* item, bool header);
  static Kind KindOf(bool header) { return header ? Kind::Header : Kind::Entry; }
  void FireDestroyed(IListItem* item, Kind kind) override;
  void Dispose(IListItem* item, Kind kind, bool mayKeep) override;
  // Deletes the kept headers.
  void FreeRecycledHeaders();
  // The hidden records wait, at both ends of the run, and go outermost first. More than
  // MaximumItemsPendingCleanup hidden records: those farthest from the window are removed at once,
  // so that the waiting items do not grow with the length of a drag; the delay hints hold the pass
  // back all the same. A pass removes records only once the list has been idle.
  bool BoundPending() override;
  bool CleanupDue(uint32_t now) override { return IdleSince(now); }
  bool DestroyNextPending() override;
  bool TooManyPending() override;
  bool HasPending() override;
  void OnItemsAdded(int index, int count);
  void AddBeforeRun(int index, int count, unsigned edit);
  void AddInsideRun(int index, int count, unsigned edit);
  void OnItemsRemoved(int index, int count);
  // Erases the records of the removed entries; a selected one's selection moves to the first item
  // record after them, whose position is the answer (-1 when the selection did not move).
  int RemoveFromRun(int index, int count, unsigned edit);
  // Whether the collection is unchanged since the change numbered `edit` began to be followed, and
  // the run since it was at `version`; the run is reset when either changed.
  bool Unedited(unsigned edit, unsigned version);
  void OnItemsReplaced(int index, int count);
  void OnItemsMoved(int from, int to, int count);
  void OnCollectionReset();
  // Resets the run for a change of the collection, then repeats the change.
  template <class Repeat>
  void ResetAndRepeat(Repeat repeat);
  void Listen(bool on);

  CollectionPtr m_Collection;
  Records m_RealizedItems;
  std::vector<IListItem*> m_RecycledHeaders;
  int m_HeadIndex = 0;
  int m_TailIndex = 0;
  bool m_RecycleHeaders = false;
  unsigned m_RunVersion = 0;       // grows with every record inserted, erased or given another entry
  unsigned m_CollectionEdits = 0;  // grows with every change of the collection followed
  int m_Rearranging = 0;           // nesting of Rearrangement
  int m_MakingAt = -1;             // the record RealizeItem is making an item for, -1 outside it
  std::vector<Doomed> m_Doomed;    // items of erased records, destroyed when the rearranging ends
};

extern template class TESSEL7_API SequentialItemGeneratorBase<int>;
extern template class TESSEL7_API SequentialItemGeneratorBase<ostrim::LuaObjectRef>;

}  // namespace tessel7
