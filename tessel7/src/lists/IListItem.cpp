// IListItem.cpp - the selection events of list items.
#include "tessel7/lists/IListItem.h"

template <>
SwigTypeInfo* out_param<tessel7::IListItem*>::s_pvSwigType = nullptr;

namespace tessel7 {

SwigTypeInfo* IListItem::s_pvSwigType = nullptr;

IListItem::IListItem() = default;

IListItem::IListItem(const IListItem& other)
    : Node(other), OnSelected(other.OnSelected), OnDeselected(other.OnDeselected) {}

IListItem::~IListItem() = default;

}  // namespace tessel7
