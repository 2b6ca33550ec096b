// MirroredProperty.h - a property that also keeps its value in a copy its owner places.
// A property object is some 80 bytes, so a loop over many objects that reads a few small
// properties of each touches a cache line a property. Such an owner keeps copies of those values
// side by side, in a line the loop reads anyway, and the loop reads the copies. Every change of a
// property's value ends in FireChanged (Set, a load, an animation step, a script's write), which
// brings the copy up to date before the change event fires.
#pragma once

namespace tessel7 {

template <class P, class Copy>
class MirroredProperty : public P {
 public:
  using P::P;
  MirroredProperty() = default;
  MirroredProperty(const MirroredProperty&) = delete;
  MirroredProperty& operator=(const MirroredProperty&) = delete;

  // Keeps the value in `copy` from now on, starting with the current one. The copy is the owner's
  // and outlives the property.
  void MirrorInto(Copy* copy) {
    m_pCopy = copy;
    *copy = this->value;
  }

  void FireChanged() override {
    if (m_pCopy != nullptr) *m_pCopy = this->value;
    P::FireChanged();
  }

 private:
  Copy* m_pCopy = nullptr;
};

}  // namespace tessel7
