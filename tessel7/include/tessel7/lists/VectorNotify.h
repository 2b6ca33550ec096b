// VectorNotify.h - the observable collection scripts fill: a vector that announces every change.
// Each change touches one entry and fires one event with a count of 1 once the vector has changed:
// push_back and insert fire ItemsAdded (the new entry's index, 1), pop_back and remove fire
// ItemsRemoved (the removed entry's index, 1). A collection that a handler releases for the last
// time lives until the firing ends, so every handler sees it.
//
// An index out of range (GetItem, insert, remove) or pop_back on an empty vector changes nothing,
// fires nothing and traces "VectorNotify::<operation>: index <i> out of range (count <n>)" or
// "VectorNotify::pop_back: empty"; GetItem then answers an empty entry (0, the empty string, an
// empty reference) shared by all collections of the type. Instances: int, Bstrlib::BString and
// ostrim::LuaObjectRef. UI thread only, except for the count.
#pragma once

#include <vector>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ICollection.h"
#include "tessel7/script/LuaObjectRef.h"

template <class T>
class VectorNotify : public ICollection<T> {
 public:
  VectorNotify() = default;
  VectorNotify(const VectorNotify&) = delete;
  VectorNotify& operator=(const VectorNotify&) = delete;
  ~VectorNotify() override;

  int GetCount() const override;
  const T& GetItem(int index) const override;

  void push_back(const T& value);
  // Before position `index`; index = GetCount() appends.
  void insert(int index, const T& value);
  void pop_back();
  void remove(int index);

  // The type record of the script class, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

 private:
  // False (traced) when `index` is not below `limit`.
  bool InRange(const char16_t* operation, int index, int limit) const;
  // Fires with a reference held, when the collection is counted at all.
  void Announce(ostrim::RangeEvent& event, int index);

  std::vector<T> m_Items;
};

extern template class TESSEL7_API VectorNotify<int>;
extern template class TESSEL7_API VectorNotify<Bstrlib::BString>;
extern template class TESSEL7_API VectorNotify<ostrim::LuaObjectRef>;
