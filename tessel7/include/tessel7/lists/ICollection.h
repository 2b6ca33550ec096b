// ICollection.h - a read-only, observable, counted collection of entries of type T.
// Generators read their entries through it and listen to its notifications. A collection is shared
// by the scripts and generators that hold it and lives while one of them holds a reference
// (boost::intrusive_ptr<ICollection<T>> counts one); the holder of the last reference deletes it.
// The count is atomic; the entries and the events belong to the UI thread.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ICollectionNotify.h"
#include "tessel7/script/RefCountBase.h"

template <class T>
class TESSEL7_API ICollection : public ICollectionNotify, public ostrim::RefCountBase {
 public:
  // The entry at an index in [0, GetCount()).
  virtual const T& GetItem(int index) const = 0;

 protected:
  ICollection() = default;
};
