// ICollectionNotify.h - what every observable collection and every item generator announces.
// Five events: "ItemsAdded", "ItemsRemoved" and "ItemsReplaced" (first index, count), "ItemsMoved"
// (three integers: two indexes and a count) and "CollectionReset". A collection fires them after
// it has changed, so a handler that reads it sees the new contents; generators pass on what their
// collection announces in their own indexes. The events are copied with their slots when the
// owner is copied. UI thread only.
#pragma once

#include "tessel7/Export.h"
#include "tessel7/ListEvents.h"

class TESSEL7_API ICollectionNotify {
 public:
  virtual ~ICollectionNotify();
  virtual int GetCount() const = 0;

  ostrim::RangeEvent ItemsAdded;
  ostrim::RangeEvent ItemsRemoved;
  ostrim::RangeEvent ItemsReplaced;
  ostrim::MoveEvent ItemsMoved;
  ostrim::NotifyEvent CollectionReset;

 protected:
  ICollectionNotify() = default;
  ICollectionNotify(const ICollectionNotify&) = default;
};
