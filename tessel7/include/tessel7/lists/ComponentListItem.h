// ComponentListItem.h - the list item of the engine: a component that can be selected.
// It loads, animates, draws and takes focus exactly as a component (one node, shared through the
// virtual base); on top it keeps a selected state that only SetSelected changes. Items handed to
// scripts through CreateScriptObject stay the engine's. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/scene/Component.h"

namespace tessel7 {

class TESSEL7_API ComponentListItem : public IListItem, public Component {
 public:
  ComponentListItem();
  // The source's state, character and flags, and clones of its selection handlers; the clip is
  // made anew.
  ComponentListItem(const ComponentListItem& other);
  ComponentListItem& operator=(const ComponentListItem&) = delete;
  ~ComponentListItem() override;

  static const char16_t* GetType() { return u"ComponentListItem"; }
  // A new item of the character (none when null) with the "Duration" of the list's node (left as
  // it is without one): how generators make their items from library components.
  static ComponentListItem* Create(ComponentClipCharacter* character, Node* list);

  bool GetSelected() const override { return m_Selected; }
  // Unchanged: nothing. Otherwise the flag changes, then OnSelected or OnDeselected fires.
  void SetSelected(bool selected) override;
  // {ComponentListItem's record, the item, not owned}.
  ostrim::SwigScriptObject CreateScriptObject() override;

  static SwigTypeInfo* s_pvSwigType;

 private:
  bool m_Selected = false;
};

}  // namespace tessel7
