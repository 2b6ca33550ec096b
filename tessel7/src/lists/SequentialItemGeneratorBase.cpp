// SequentialItemGeneratorBase.cpp - the sequential generator's collection and grouping, realizing
// and recycling items through its named steps, sizes, selection and the auto-test dump. The run of
// records, its deferred cleanup and the following of the collection have sources of their own
// (SequentialItemGeneratorBaseRun.cpp, ...Cleanup.cpp, ...Collection.cpp); the class-wide explicit
// instantiations are here, each part instantiating the members it defines.
#include "tessel7/lists/SequentialItemGeneratorBase.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/debug.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/lists/HandedOverItems.h"
#include "tessel7/lists/IItemHost.h"

#include "ListBounds.h"
#include "SequentialItemGeneratorBaseDetail.h"

namespace tessel7 {

using sequentialitemgeneratorbase_detail::Assert;
using sequentialitemgeneratorbase_detail::kSource;

namespace {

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

template class SequentialItemGeneratorBase<int>;
template class SequentialItemGeneratorBase<ostrim::LuaObjectRef>;

}  // namespace tessel7
