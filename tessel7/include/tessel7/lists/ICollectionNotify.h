// ICollectionNotify.h - what every observable collection and every item generator announces.
// Five events: "ItemsAdded", "ItemsRemoved" and "ItemsReplaced" (first index, count), "ItemsMoved"
// (three integers: two indexes and a count) and "CollectionReset". A collection fires them after
// it has changed, so a handler that reads it sees the new contents; generators pass on what their
// collection announces in their own indexes. The events are copied with their slots when the
// owner is copied. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ListEvents.h"

class TESSEL7_API ICollectionNotify {
 public:
  virtual ~ICollectionNotify();
  virtual int GetCount() const = 0;

  ostrim::RangeEvent ItemsAdded;
  ostrim::RangeEvent ItemsRemoved;
  ostrim::RangeEvent ItemsReplaced;
  ostrim::MoveEvent ItemsMoved;
  ostrim::NotifyEvent CollectionReset;

  // Connects (`on`) or disconnects the listener's handlers of the five events, in their order.
  template <class Listener>
  void Listen(Listener* listener, bool on, void (Listener::*added)(int, int), void (Listener::*removed)(int, int),
              void (Listener::*replaced)(int, int), void (Listener::*moved)(int, int, int),
              void (Listener::*reset)()) {
    Switch(ItemsAdded, listener, added, on);
    Switch(ItemsRemoved, listener, removed, on);
    Switch(ItemsReplaced, listener, replaced, on);
    Switch(ItemsMoved, listener, moved, on);
    Switch(CollectionReset, listener, reset, on);
  }

 protected:
  ICollectionNotify() = default;
  ICollectionNotify(const ICollectionNotify&) = default;

 private:
  template <class Event, class Listener, class Handler>
  static void Switch(Event& event, Listener* listener, Handler handler, bool on) {
    if (on)
      event.ConnectMember(listener, handler);
    else
      event.DisconnectMember(listener, handler);
  }
};
