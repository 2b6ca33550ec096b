// IListItem.h - a scene node that can be selected in a list.
// Item generators create list items, select and deselect them, and layouts place them as nodes.
// Node is a virtual base, so a class that is both a list item and another kind of node (a
// component) holds one node. "OnSelected" and "OnDeselected" pass the item to their handlers; a
// copy of an item fires to clones of the source's handlers. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ListEvents.h"
#include "tessel7/scene/Node.h"

struct SwigTypeInfo;

namespace tessel7 {

class TESSEL7_API IListItem : public virtual Node {
 public:
  using SelectionEvent = ostrim::ItemEvent<IListItem>;

  ~IListItem() override;

  virtual bool GetSelected() const = 0;
  // Fires exactly one of the two events per change of the state, after it changed.
  virtual void SetSelected(bool selected) = 0;

  // The list view that hosts the item from now on: the item's generator owns it, so no other
  // parent may hold it (a script's node would take it along when it goes).
  void SetHost(Asset* host) { m_Host = ostrim::WeakLink<Asset>(host); m_bHosted = true; }
  bool MayBeHeldBy(const Asset* parent) const override { return !m_bHosted || m_Host.get() == parent; }

  ostrim::detail::ILuaEvent& GetOnSelected() { return OnSelected; }
  ostrim::detail::ILuaEvent& GetOnDeselected() { return OnDeselected; }

  SelectionEvent OnSelected;
  SelectionEvent OnDeselected;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

 protected:
  IListItem();
  IListItem(const IListItem& other);

 private:
  ostrim::WeakLink<Asset> m_Host;
  bool m_bHosted = false;  // once hosted, held by its host only (by nobody once the host has gone)
};

}  // namespace tessel7
