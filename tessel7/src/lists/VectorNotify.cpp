// VectorNotify.cpp - the vector that announces its changes, for the three entry types.
#include "tessel7/lists/VectorNotify.h"

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Debug.h"

template <class T>
SwigTypeInfo* VectorNotify<T>::s_pvSwigType = nullptr;

template <class T>
VectorNotify<T>::~VectorNotify() = default;

template <class T>
int VectorNotify<T>::GetCount() const {
  return static_cast<int>(m_Items.size());
}

template <class T>
const T& VectorNotify<T>::GetItem(int index) const {
  static const T kEmpty{};
  return InRange(u"GetItem", index, GetCount()) ? m_Items[static_cast<size_t>(index)] : kEmpty;
}

template <class T>
void VectorNotify<T>::push_back(const T& value) {
  m_Items.push_back(value);
  Announce(this->ItemsAdded, GetCount() - 1);
}

template <class T>
void VectorNotify<T>::insert(int index, const T& value) {
  if (!InRange(u"insert", index, GetCount() + 1)) return;
  m_Items.insert(m_Items.begin() + index, value);
  Announce(this->ItemsAdded, index);
}

template <class T>
void VectorNotify<T>::pop_back() {
  if (m_Items.empty()) {
    Debug::Trace(u"VectorNotify::pop_back: empty\n");
    return;
  }
  m_Items.pop_back();
  Announce(this->ItemsRemoved, GetCount());
}

template <class T>
void VectorNotify<T>::remove(int index) {
  if (!InRange(u"remove", index, GetCount())) return;
  m_Items.erase(m_Items.begin() + index);
  Announce(this->ItemsRemoved, index);
}

template <class T>
bool VectorNotify<T>::InRange(const char16_t* operation, int index, int limit) const {
  if (index >= 0 && index < limit) return true;
  Debug::Trace(u"VectorNotify::%ls: index %d out of range (count %d)\n", operation, index, GetCount());
  return false;
}

template <class T>
void VectorNotify<T>::Announce(ostrim::RangeEvent& event, int index) {
  // A counted vector is held through the firing (a slot may let go of the other references) and
  // let go however the firing ends (a slot may run out of memory).
  const boost::intrusive_ptr<ostrim::RefCountBase> hold(this->RefCount() > 0 ? this : nullptr);
  event.Fire(index, 1);
}

template class VectorNotify<int>;
template class VectorNotify<Bstrlib::BString>;
template class VectorNotify<ostrim::LuaObjectRef>;
