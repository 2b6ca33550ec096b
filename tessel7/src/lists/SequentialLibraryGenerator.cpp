// SequentialLibraryGenerator.cpp - sequential list items and group headers made from library
// components.
#include "tessel7/lists/SequentialLibraryGenerator.h"

#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/IItemHost.h"

namespace tessel7 {

// Makes the items and group headers of a sequential list from components in a movie's library. The
// constructor, and SetHeaderComponent for headers, store a reference to a component; the creation
// hooks both end in MakeItem, which builds a list item from that reference. The record's value
// plays no part in this step.
template <class T>
SwigTypeInfo* SequentialLibraryGenerator<T>::s_pvSwigType = nullptr;

template <class T>
SequentialLibraryGenerator<T>::SequentialLibraryGenerator(ICollection<T>* collection, Movie* movie,
                                                          const Bstrlib::BString& library, int id)
    : SequentialItemGeneratorBase<T>(collection) {
  m_ItemComponent.Initialize(movie, library, id);
}

template <class T>
SequentialLibraryGenerator<T>::~SequentialLibraryGenerator() {
  m_HeaderComponent.Clear();
  m_ItemComponent.Clear();
}

template <class T>
void SequentialLibraryGenerator<T>::SetHeaderComponent(Movie* movie, const Bstrlib::BString& library, int id) {
  m_HeaderComponent.Initialize(movie, library, id);
}

template <class T>
void SequentialLibraryGenerator<T>::SetHeaderComponent(Movie* movie, const Bstrlib::BString& library,
                                                       const Bstrlib::BString& name) {
  m_HeaderComponent.Initialize(movie, library, name);
}

template <class T>
ostrim::SwigScriptObject SequentialLibraryGenerator<T>::GetScriptObject() {
  return {s_pvSwigType, this, 0};
}

template <class T>
IListItem* SequentialLibraryGenerator<T>::InternalCreateNode(const T&) {
  return MakeItem(m_ItemComponent);
}

template <class T>
IListItem* SequentialLibraryGenerator<T>::InternalCreateHeader(const T&) {
  return MakeItem(m_HeaderComponent);
}

template <class T>
IListItem* SequentialLibraryGenerator<T>::MakeItem(const ComponentReference& component) {
  // The host is looked up at each creation, so an item made while there is none is created with a
  // null host object.
  IItemHost* host = this->GetHost();
  return ComponentListItem::Create(component.Get(), host ? host->GetHostObject() : nullptr);
}

// The member definitions are in this source file, so the template is instantiated here for its
// element types; using another type needs a line of its own to link.
template class SequentialLibraryGenerator<int>;
template class SequentialLibraryGenerator<ostrim::LuaObjectRef>;

}  // namespace tessel7
