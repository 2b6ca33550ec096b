// LibraryGenerator.cpp - list items made from library components.
#include "tessel7/lists/LibraryGenerator.h"

#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/IItemHost.h"

namespace tessel7 {

// Turns library components into list items. The constructor and the head and tail setters point
// component references at a movie, a library and an id; creating an item reads such a reference
// and wraps its component together with the host's node.
template <class T>
SwigTypeInfo* LibraryGenerator<T>::s_pvSwigType = nullptr;

template <class T>
LibraryGenerator<T>::LibraryGenerator(ICollection<T>* collection, Movie* movie, const Bstrlib::BString& library,
                                      int id)
    : ItemGeneratorBase<T>(collection) {
  m_ItemComponent.Initialize(movie, library, id);
}

template <class T>
LibraryGenerator<T>::~LibraryGenerator() {
  m_ItemComponent.Clear();
  m_HeadItemComponent.Clear();
  m_TailItemComponent.Clear();
}

template <class T>
void LibraryGenerator<T>::SetHeadItemComponent(Movie* movie, const Bstrlib::BString& library, int id) {
  m_HeadItemComponent.Initialize(movie, library, id);
}

template <class T>
void LibraryGenerator<T>::SetTailItemComponent(Movie* movie, const Bstrlib::BString& library, int id) {
  m_TailItemComponent.Initialize(movie, library, id);
}

template <class T>
ostrim::SwigScriptObject LibraryGenerator<T>::GetScriptObject() {
  return {s_pvSwigType, this, 0};
}

// The data value is ignored: items for different values come from the same component, and telling
// them apart is left to others.
template <class T>
IListItem* LibraryGenerator<T>::CreateItemNode(const T&) {
  return MakeItem(m_ItemComponent);
}

template <class T>
IListItem* LibraryGenerator<T>::MakeItem(const ComponentReference& component) {
  // A missing host is no error here: the item is then created with a null host object.
  IItemHost* host = this->GetHost();
  return ComponentListItem::Create(component.Get(), host ? host->GetHostObject() : nullptr);
}

// The template bodies live in this source file, so a further element type needs its own
// instantiation here to link.
template class LibraryGenerator<int>;
template class LibraryGenerator<Bstrlib::BString>;

}  // namespace tessel7
