// IItemGenerator.h - a generator whose items are addressed by index, as the layouts of a ListView
// ask for them. Realizing an index makes (or takes back from the pending set) its item and hosts
// it in the list; virtualizing hands it to the deferred cleanup. One index is selected at a time
// ("SelectedIndexChanged" fires old and new index, -1 for none); the realized item of that index
// is shown selected. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/IGenerator.h"
#include "tessel7/lists/ListEvents.h"
#include "tessel7/script/SwigScriptObject.h"

namespace tessel7 {

class Asset;
class IListItem;
class IRealizedItemCallback;

class TESSEL7_API IItemGenerator : public IGenerator {
 public:
  virtual void RealizeItemRange(unsigned first, unsigned count) = 0;
  // The item of the index, made now unless it exists; `created` (when given) tells which.
  virtual IListItem* RealizeItem(unsigned index, bool* created = nullptr) = 0;
  virtual void VirtualizeItem(unsigned index) = 0;
  // The realized item of the index, or null; never makes one.
  virtual IListItem* GetItem(unsigned index) = 0;
  // Destroys every item (nothing recycled), forgets the selection and cancels the cleanup.
  virtual void Reset() = 0;
  // Virtualizes every realized index not above `index`, lowest first.
  virtual void VirtualizeItemsUpTo(unsigned index) = 0;
  // Virtualizes every realized index not below `index`, highest first.
  virtual void VirtualizeItemsFrom(unsigned index) = 0;
  // Ignores indexes below -1, at or past GetCount, and the current one.
  virtual void SelectIndex(int index) = 0;
  // Selects the item that holds the object (null selects none); true in every case.
  virtual bool SelectObject(Asset* object) = 0;
  virtual int GetSelectedIndex() = 0;
  // The index of the realized item that holds the object; throws std::out_of_range when none does.
  virtual int GetIndexForItem(Asset* object) = 0;
  // The realized item that holds the object, or null.
  virtual IListItem* GetChildNodeFromObject(Asset* object) = 0;
  virtual bool GetRecycleItems() = 0;
  // Turning it off frees the items kept for reuse.
  virtual void SetRecycleItems(bool recycle) = 0;
  // The callback for each realized item, in increasing (or decreasing) index order.
  virtual void ForEachRealizedItem(IRealizedItemCallback* callback, void* context) = 0;
  virtual void ForEachRealizedItemReverse(IRealizedItemCallback* callback, void* context) = 0;
  virtual ostrim::SwigScriptObject GetScriptObject() = 0;
  virtual ostrim::detail::ILuaEvent& GetItemCreated() = 0;
  virtual ostrim::detail::ILuaEvent& GetItemDestroyed() = 0;
  virtual ostrim::detail::ILuaEvent& GetHeadItemCreated() = 0;
  virtual ostrim::detail::ILuaEvent& GetHeadItemDestroyed() = 0;
  virtual ostrim::detail::ILuaEvent& GetTailItemCreated() = 0;
  virtual ostrim::detail::ILuaEvent& GetTailItemDestroyed() = 0;
  virtual ostrim::detail::ILuaEvent& GetItemDumpData() = 0;

  ostrim::detail::ILuaEvent& GetSelectedIndexChanged() { return SelectedIndexChanged; }

  ostrim::RangeEvent SelectedIndexChanged;

 protected:
  IItemGenerator() = default;
};

}  // namespace tessel7
