// ComponentListItem.cpp - a component with a selected state.
#include "tessel7/lists/ComponentListItem.h"

#include "tessel7/scene/TypeTagged.h"

namespace tessel7 {

SwigTypeInfo* ComponentListItem::s_pvSwigType = nullptr;

ComponentListItem::ComponentListItem() {
  SetTypeName(u"ComponentListItem");
  AddTypeTag(*this, u"ComponentListItem");
}

// The copy starts with the other item's selected state without firing OnSelected, though the
// events copied through IListItem are already in place.
ComponentListItem::ComponentListItem(const ComponentListItem& other)
    : Node(other), IListItem(other), Component(other), m_Selected(other.m_Selected) {
  SetTypeName(u"ComponentListItem");
  AddTypeTag(*this, u"ComponentListItem");
}

ComponentListItem::~ComponentListItem() = default;

// The list may be null; the item then keeps the duration it was constructed with.
ComponentListItem* ComponentListItem::Create(ComponentClipCharacter* character, Node* list) {
  auto* item = new ComponentListItem;
  item->SetComponentClipCharacter(character);
  if (list) item->SetDuration(list->GetDuration());
  return item;
}

// An unchanged state returns at once, so an event marks a real change. m_Selected is stored before
// the event fires, so a handler that reads the item sees the new state.
void ComponentListItem::SetSelected(bool selected) {
  if (selected == m_Selected) return;
  m_Selected = selected;
  (selected ? OnSelected : OnDeselected).Fire(this);
}

ostrim::SwigScriptObject ComponentListItem::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

}  // namespace tessel7
